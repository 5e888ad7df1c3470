// The extraction with archives made by Info-ZIP zip and by Python's zipfile.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "download/FileDownloader.h"
#include "download/Unzip.h"
#include "system/strutils.h"
#include "tests/support/TestLocations.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::CountLinesContaining;
using testsupport::FileExists;
using testsupport::LogFile;

struct Entry {
  std::string name;
  std::string data;
  int mode = 0100644;  // Unix mode with the file type bits
};

// A ZIP written by Python's zipfile with exactly these entries, in this order.
void PythonZip(const std::string& archive, const std::vector<Entry>& entries) {
  std::string script =
      "import sys, zipfile\n"
      "args = sys.argv[2:]\n"
      "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
      "    for i in range(0, len(args), 3):\n"
      "        info = zipfile.ZipInfo(args[i])\n"
      "        mode = int(args[i + 2])\n"
      "        info.create_system = 3\n"
      "        info.external_attr = mode << 16\n"
      "        if args[i].endswith('/'): info.external_attr |= 0x10\n"
      "        info.compress_type = zipfile.ZIP_DEFLATED\n"
      "        z.writestr(info, args[i + 1])\n";
  std::vector<std::string> argv = {"/usr/bin/python3", "-c", script, archive};
  for (const Entry& entry : entries) {
    argv.insert(argv.end(), {entry.name, entry.data, std::to_string(entry.mode)});
  }
  const auto result = testsupport::RunProcess(argv);
  ASSERT_EQ(result.exitCode, 0) << result.output;
}

// A ZIP of a folder's contents written by Info-ZIP zip (options such as -D go first).
void InfoZip(const std::string& folder, const std::string& archive, const std::string& options = "") {
  const auto result = testsupport::RunProcess(
      {"/bin/sh", "-c", "cd \"$1\" && zip -q -r " + options + " \"$2\" .", "sh", folder, archive});
  ASSERT_EQ(result.exitCode, 0) << result.output;
}

mode_t Umask() {
  const mode_t mask = umask(022);
  umask(mask);
  return mask;
}

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

class UnzipTest : public testing::Test {
 protected:
  // Runs UnzipInstaller on <folder>/<archive>; returns its result and fills installer.
  bool Unpack(const std::string& archive = "installer.zip") {
    FileDownloader downloader;
    installer_ = "untouched";
    return downloader.UnzipInstaller(folder_.Path(), archive, installer_);
  }
  std::string Archive() const { return folder_ / "installer.zip"; }

  testsupport::TestLocations locations_;
  testsupport::TempDir folder_;  // the download's temporary folder
  testsupport::TempDir source_;  // what goes into an Info-ZIP archive
  std::string installer_;
};

TEST_F(UnzipTest, InfoZipArchiveWithTheInstallerAtItsRoot) {
  testsupport::WriteFile(source_ / "setup.exe", "installer bytes", 0755);
  testsupport::WriteFile(source_ / "docs/readme.txt", "read me", 0644);
  InfoZip(source_.Path(), Archive());
  EXPECT_TRUE(Unpack());
  EXPECT_EQ(installer_, folder_ / "setup.exe");
  EXPECT_EQ(testsupport::ReadFile(installer_), "installer bytes");
  EXPECT_EQ(ModeOf(installer_), 0755 & ~Umask());  // still executable
  EXPECT_EQ(testsupport::ReadFile(folder_ / "docs/readme.txt"), "read me");
  EXPECT_FALSE(FileExists(Archive()));
}

TEST_F(UnzipTest, ListsExtractedFilesInArchiveOrderWithoutFolders) {
  PythonZip(Archive(), {{"a/", "", 040755}, {"a/one.txt", "1"}, {"two.txt", "2"}, {"a/b/three.txt", "3"}});
  std::vector<std::wstring> files;
  EXPECT_TRUE(Unzip::ExtractZipFiles(strutils::MBToWide(Archive()),
                                     strutils::MBToWide(folder_.Path()), files));
  const std::vector<std::wstring> expected = {strutils::MBToWide(folder_ / "a/one.txt"),
                                              strutils::MBToWide(folder_ / "two.txt"),
                                              strutils::MBToWide(folder_ / "a/b/three.txt")};
  EXPECT_EQ(files, expected);
}

TEST_F(UnzipTest, TheLastExeInArchiveOrderIsTheInstaller) {
  const struct {
    std::vector<Entry> entries;
    bool found;
    std::string installer;
  } cases[] = {
      {{{"bin/tool.exe", "t"}, {"Setup.exe", "s"}}, true, "Setup.exe"},
      {{{"Setup.exe", "s"}, {"bin/tool.exe", "t"}}, true, "bin/tool.exe"},
      {{{"bin\\tool.exe", "t"}}, true, "bin/tool.exe"},  // a writer with Windows separators
      {{{"deep/er/still/setup.exe", "s"}}, true, "deep/er/still/setup.exe"},
      {{{"SETUP.EXE", "s"}, {"notes.txt", "n"}}, false, ""},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.installer);
    PythonZip(Archive(), item.entries);
    EXPECT_EQ(Unpack(), item.found);
    EXPECT_EQ(installer_, item.found ? folder_ / item.installer : "untouched");
    EXPECT_FALSE(FileExists(Archive()));
    for (const Entry& entry : item.entries) {
      std::string name = entry.name;
      for (char& c : name) c = c == '\\' ? '/' : c;
      EXPECT_EQ(testsupport::ReadFile(folder_ / name), entry.data);
    }
  }
}

TEST_F(UnzipTest, EntriesThatLeaveTheFolderAreRefused) {
  const std::string names[] = {"../evil.exe", "a/../../evil.exe", "..\\evil.exe", "C:/evil.exe"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    std::string shown = name;
    for (char& c : shown) c = c == '\\' ? '/' : c;
    const std::string line = "Can not read zip entry :" + shown;
    const int before = CountLinesContaining(LogFile(), line);
    PythonZip(Archive(), {{"good.exe", "g"}, {name, "evil"}, {"later.exe", "l"}});
    EXPECT_FALSE(Unpack());
    EXPECT_EQ(installer_, "untouched");
    EXPECT_EQ(CountLinesContaining(LogFile(), line), before + 1);
    EXPECT_FALSE(FileExists(folder_ / "../evil.exe"));
    EXPECT_FALSE(FileExists(folder_ / "later.exe"));  // the extraction stopped there
    EXPECT_TRUE(FileExists(folder_ / "good.exe"));
    EXPECT_FALSE(FileExists(Archive()));
  }
}

TEST_F(UnzipTest, RestoresPermissionBitsWithoutSpecialOnes) {
  PythonZip(Archive(), {{"setup.exe", "s", 0104755},  // set-uid in the archive
                        {"private.txt", "p", 0100600},
                        {"group.sh", "g", 0102775},     // set-gid
                        {"locked/", "", 040555},        // a folder without write rights
                        {"locked/inner.txt", "i", 0100644}});
  EXPECT_TRUE(Unpack());
  const mode_t mask = Umask();
  EXPECT_EQ(ModeOf(folder_ / "setup.exe"), 0755 & ~mask);
  EXPECT_EQ(ModeOf(folder_ / "private.txt"), 0600 & ~mask);
  EXPECT_EQ(ModeOf(folder_ / "group.sh"), 0775 & ~mask);
  EXPECT_EQ(ModeOf(folder_ / "locked") & 0700, 0700u);  // its owner can still clean up
  EXPECT_EQ(testsupport::ReadFile(folder_ / "locked/inner.txt"), "i");
}

TEST_F(UnzipTest, ArchivesThatCannotBeReadFailAndAreRemoved) {
  testsupport::WriteFile(Archive(), "this is not a zip archive at all");
  EXPECT_FALSE(Unpack());
  EXPECT_FALSE(FileExists(Archive()));

  PythonZip(Archive(), {});  // a valid archive without entries
  const int before = testsupport::ReadLines(LogFile()).size();
  EXPECT_FALSE(Unpack());
  EXPECT_EQ(static_cast<int>(testsupport::ReadLines(LogFile()).size()), before);
  EXPECT_FALSE(FileExists(Archive()));

  const int cannotOpen = CountLinesContaining(LogFile(), "Can not open file");
  EXPECT_FALSE(Unpack("missing.zip"));
  EXPECT_EQ(CountLinesContaining(LogFile(), "Can not open file"), cannotOpen + 1);
}

TEST_F(UnzipTest, AFileThatCannotBeCreatedStopsTheExtraction) {
  // A folder stands where the archive wants to write a file.
  testsupport::MakeFolders(folder_ / "setup.exe");
  PythonZip(Archive(), {{"setup.exe", "s"}});
  const std::string line = "Can not create file :" + (folder_ / "setup.exe");
  const int before = CountLinesContaining(LogFile(), line);
  EXPECT_FALSE(Unpack());
  EXPECT_EQ(CountLinesContaining(LogFile(), line), before + 1);
}

}  // namespace
