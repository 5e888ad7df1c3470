// The extraction with archives made by Info-ZIP zip and by Python's zipfile.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/string.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "download/Cp437Conv.h"
#include "download/FileDownloader.h"
#include "download/Unzip.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "system/strutils.h"
#include "tests/support/RootOnly.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestLocations.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowsSkip.h"

namespace {

using testsupport::CountLinesContaining;
using testsupport::FileExists;
using testsupport::LogFile;

constexpr int kStored = 0;
constexpr int kDeflated = 8;

struct Entry {
  std::string name;
  std::string data;
  int mode = 0100644;  // Unix mode with the file type bits
  int method = kDeflated;
};

// A ZIP written by Python's zipfile with exactly these entries, in this order. Names and
// data go through files: a command line holds neither bulk data (Windows stops at 32 767
// characters) nor a name's bytes as they are (Windows converts it).
void PythonZip(const std::string& archive, const std::vector<Entry>& entries) {
  const std::string script =
      "import sys, zipfile\n"
      "folder, args = sys.argv[2], sys.argv[3:]\n"
      "def content(i, kind):\n"
      "    with open('%s/%d.%s' % (folder, i, kind), 'rb') as f: return f.read()\n"
      "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
      "    for i in range(0, len(args) // 2):\n"
      "        name = content(i, 'name').decode('utf-8', 'surrogateescape')\n"
      "        info = zipfile.ZipInfo(name)\n"
      "        mode = int(args[2 * i])\n"
      "        info.create_system = 3\n"
      "        info.external_attr = mode << 16\n"
      "        if name.endswith('/'): info.external_attr |= 0x10\n"
      "        info.compress_type = int(args[2 * i + 1])\n"
      "        z.writestr(info, content(i, 'data'))\n";
  const testsupport::TempDir parts;
  std::vector<std::string> argv = {"/usr/bin/python3", "-c", script, archive, parts.Path()};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    testsupport::WriteFile(parts / (std::to_string(i) + ".name"), entries[i].name);
    testsupport::WriteFile(parts / (std::to_string(i) + ".data"), entries[i].data);
    argv.insert(argv.end(), {std::to_string(entries[i].mode), std::to_string(entries[i].method)});
  }
  const auto result = testsupport::RunProcess(argv);
  ASSERT_EQ(result.exitCode, 0) << result.output;
}

// A name inside the extraction's folder as the extraction gives it: with the system's
// separator between folders.
std::string Native(std::string name) {
  for (char& c : name) c = c == '\\' || c == '/' ? static_cast<char>(platform::kPathSeparator) : c;
  return name;
}

// A ZIP of a folder's contents written by Info-ZIP zip (options such as -D go first).
void InfoZip(const std::string& folder, const std::string& archive, const std::string& options = "") {
  const auto result = testsupport::RunProcess(
      {"/bin/sh", "-c", "cd \"$1\" && zip -q -r " + options + " \"$2\" .", "sh", folder, archive});
  ASSERT_EQ(result.exitCode, 0) << result.output;
}

// Replaces a placeholder in an entry's name with bytes the zip tool cannot write as they
// are: in the local header and in the central directory (names are not covered by the CRC).
void PatchName(const std::string& archive, const std::string& placeholder, const std::string& actual) {
  ASSERT_EQ(placeholder.size(), actual.size());
  std::string bytes = testsupport::ReadFile(archive);
  int patched = 0;
  for (std::size_t at = bytes.find(placeholder); at != std::string::npos;
       at = bytes.find(placeholder, at + 1)) {
    bytes.replace(at, actual.size(), actual);
    ++patched;
  }
  ASSERT_EQ(patched, 2) << placeholder;
  testsupport::WriteFile(archive, bytes);
}

// Where the two headers of an entry keep its fields.
struct Header {
  std::string signature;
  std::size_t nameAt;
  std::size_t flagsAt;
  std::size_t methodAt;
  std::size_t crcAt;
  std::size_t compressedSizeAt;
  std::size_t sizeAt;
};
const Header kLocalHeader{"PK\x03\x04", 30, 6, 8, 14, 18, 22};
const Header kCentralHeader{"PK\x01\x02", 46, 8, 10, 16, 20, 24};

// Applies a change to the entry's header of the given kind; false when there is none.
bool ChangeHeader(std::string& bytes, const Header& header, const std::string& name,
                  const std::function<void(std::size_t)>& change) {
  for (std::size_t at = bytes.find(header.signature); at != std::string::npos;
       at = bytes.find(header.signature, at + 1)) {
    if (bytes.compare(at + header.nameAt, name.size(), name) == 0) {
      change(at);
      return true;
    }
  }
  return false;
}

// The entry's CRC no longer matches its data, in both headers alike.
void SpoilCrc(const std::string& archive, const std::string& name) {
  std::string bytes = testsupport::ReadFile(archive);
  for (const Header& header : {kLocalHeader, kCentralHeader}) {
    ASSERT_TRUE(ChangeHeader(bytes, header, name, [&](std::size_t at) { bytes[at + header.crcAt] ^= 0x5a; }));
  }
  testsupport::WriteFile(archive, bytes);
}

// A damage that gives one field of the entry a new value (little-endian, of the field's
// width in bytes) in both headers alike: the archive says the same thing everywhere.
std::function<void(const std::string&)> SetField(const std::string& name, std::size_t Header::*field,
                                                 std::uint32_t value, int width) {
  return [=](const std::string& archive) {
    std::string bytes = testsupport::ReadFile(archive);
    for (const Header& header : {kLocalHeader, kCentralHeader}) {
      ASSERT_TRUE(ChangeHeader(bytes, header, name, [&](std::size_t at) {
        for (int i = 0; i < width; ++i) bytes[at + header.*field + i] = static_cast<char>(value >> (8 * i));
      }));
    }
    testsupport::WriteFile(archive, bytes);
  };
}

// The central directory breaks off at the entry's record.
void BreakCentralRecord(const std::string& archive, const std::string& name) {
  std::string bytes = testsupport::ReadFile(archive);
  ASSERT_TRUE(ChangeHeader(bytes, kCentralHeader, name, [&](std::size_t at) { bytes.replace(at, 4, "XXXX"); }));
  testsupport::WriteFile(archive, bytes);
}

void CutInHalf(const std::string& archive) {
  const std::string bytes = testsupport::ReadFile(archive);
  testsupport::WriteFile(archive, bytes.substr(0, bytes.size() / 2));
}

// Windows files carry no Unix permission bits: the checks of them hold on Linux only.
#ifdef _WIN32
constexpr bool kUnixModes = false;
#else
constexpr bool kUnixModes = true;
#endif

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

// Sets the process's umask for the life of the object.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : old_(umask(mask)) {}
  ~ScopedUmask() { umask(old_); }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  mode_t old_;
};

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
  if (kUnixModes) {
    EXPECT_EQ(ModeOf(installer_), 0755 & ~Umask());  // still executable
  }
  EXPECT_EQ(testsupport::ReadFile(folder_ / "docs/readme.txt"), "read me");
  EXPECT_FALSE(FileExists(Archive()));
}

TEST_F(UnzipTest, ListsExtractedFilesInArchiveOrderWithoutFolders) {
  PythonZip(Archive(), {{"a/", "", 040755}, {"a/one.txt", "1"}, {"two.txt", "2"}, {"a/b/three.txt", "3"}});
  std::vector<std::wstring> files;
  EXPECT_TRUE(Unzip::ExtractZipFiles(strutils::MBToWide(Archive()),
                                     strutils::MBToWide(folder_.Path()), files));
  const std::vector<std::wstring> expected = {strutils::MBToWide(folder_ / Native("a/one.txt")),
                                              strutils::MBToWide(folder_ / "two.txt"),
                                              strutils::MBToWide(folder_ / Native("a/b/three.txt"))};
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
    EXPECT_EQ(installer_, item.found ? folder_ / Native(item.installer) : "untouched");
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
    const std::string line = "Can not read zip entry :" + Native(name);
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
  SKIP_ON_WINDOWS(ZENTRIVO_NO_UNIX_MODES);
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

// A file made by the extraction gets the archive's bits as the umask lets them through; a
// file that was there already is emptied and gets them too.
TEST_F(UnzipTest, FilesNewAndOldGetTheArchivesBitsWithinTheUmask) {
  SKIP_ON_WINDOWS(ZENTRIVO_NO_UNIX_MODES);
  struct Case {
    const char* what;
    mode_t mask;
    mode_t before;  // 0: no file there before
    int inArchive;
    mode_t expected;
  };
  const Case cases[] = {
      {"new, open umask", 0, 0, 0100755, 0755},
      {"new, umask 027", 027, 0, 0100775, 0750},
      {"new, umask 077", 077, 0, 0100644, 0600},
      {"there before with fewer bits", 022, 0600, 0100755, 0755},
      {"there before with more bits", 022, 0777, 0100640, 0640},
      {"there before, umask 077", 077, 0666, 0100755, 0700},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.what);
    testsupport::TempDir folder;
    PythonZip(folder / "installer.zip", {{"setup.exe", "new bytes", item.inArchive}});
    if (item.before != 0) testsupport::WriteFile(folder / "setup.exe", "old bytes, longer than the new", item.before);
    const ScopedUmask mask(item.mask);
    FileDownloader downloader;
    std::string installer;
    ASSERT_TRUE(downloader.UnzipInstaller(folder.Path(), "installer.zip", installer));
    EXPECT_EQ(ModeOf(folder / "setup.exe"), item.expected);
    EXPECT_EQ(testsupport::ReadFile(folder / "setup.exe"), "new bytes");
  }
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
  const std::string line = "Can not create file :" + folder_.Path() + Native("/setup.exe");
  const int before = CountLinesContaining(LogFile(), line);
  EXPECT_FALSE(Unpack());
  EXPECT_EQ(CountLinesContaining(LogFile(), line), before + 1);
}

// Archives that must not be unpacked: the extraction fails at the named entry, whatever was
// written of that entry is gone, nothing after it is written, nothing is left to start and
// the archive itself is deleted.
TEST_F(UnzipTest, HostileArchivesFailAtTheEntryTheyBreak) {
  const std::string bulk(20000, 's');
  const struct {
    std::string what;
    std::vector<Entry> entries;
    std::function<void(const std::string&)> damage;
    std::string line;  // the log line, naming the entry
    std::vector<std::string> left;
    std::vector<std::string> gone;
  } cases[] = {
      {"CRC that does not match",
       {{"first.exe", "f"}, {"setup.exe", bulk}, {"later.exe", "l"}},
       [](const std::string& archive) { SpoilCrc(archive, "setup.exe"); },
       "Damaged zip entry :setup.exe",
       {"first.exe"},
       {"setup.exe", "later.exe"}},
      {"CRC of a stored entry that does not match",
       {{"first.exe", "f"}, {"setup.exe", bulk, 0100644, kStored}, {"later.exe", "l"}},
       [](const std::string& archive) { SpoilCrc(archive, "setup.exe"); },
       "Damaged zip entry :setup.exe",
       {"first.exe"},
       {"setup.exe", "later.exe"}},
      // The CRC still matches in these two: only the sizes tell.
      {"size declared one byte short of the data",
       {{"first.exe", "f"}, {"setup.exe", bulk}, {"later.exe", "l"}},
       SetField("setup.exe", &Header::sizeAt, bulk.size() - 1, 4),
       "Damaged zip entry :setup.exe",
       {"first.exe"},
       {"setup.exe", "later.exe"}},
      {"size declared one byte beyond the data",
       {{"first.exe", "f"}, {"setup.exe", bulk}, {"later.exe", "l"}},
       SetField("setup.exe", &Header::sizeAt, bulk.size() + 1, 4),
       "Damaged zip entry :setup.exe",
       {"first.exe"},
       {"setup.exe", "later.exe"}},
      {"compressed data that ends before its deflate stream",
       {{"first.exe", "f"}, {"setup.exe", bulk}, {"later.exe", "l"}},
       SetField("setup.exe", &Header::compressedSizeAt, 10, 4),
       "Damaged zip entry :setup.exe",
       {"first.exe"},
       {"setup.exe", "later.exe"}},
      {"compression method not supported",
       {{"first.exe", "f"}, {"setup.exe", bulk}, {"later.exe", "l"}},
       SetField("setup.exe", &Header::methodAt, 12, 2),  // bzip2
       "Damaged zip entry :setup.exe",
       {"first.exe"},
       {"setup.exe", "later.exe"}},
      {"encrypted entry",
       {{"first.exe", "f"}, {"setup.exe", bulk, 0100644, kStored}, {"later.exe", "l"}},
       SetField("setup.exe", &Header::flagsAt, 1, 2),
       "Damaged zip entry :setup.exe",
       {"first.exe"},
       {"setup.exe", "later.exe"}},
      {"archive cut in the middle",
       {{"first.exe", bulk}, {"setup.exe", bulk}},
       CutInHalf,
       "Can not read zip archive",
       {},
       {"first.exe", "setup.exe"}},
      {"central directory broken after the first entry",
       {{"first.exe", "f"}, {"setup.exe", "s"}},
       [](const std::string& archive) { BreakCentralRecord(archive, "setup.exe"); },
       "Can not read zip archive after entry :first.exe",
       {"first.exe"},
       {"setup.exe"}},
      {"entry named like the archive",
       {{"first.exe", "f"}, {"installer.zip", "x"}, {"setup.exe", "s"}},
       nullptr,
       "Can not read zip entry :installer.zip",
       {"first.exe"},
       {"setup.exe"}},
      {"entry named like the archive through ./",
       {{"first.exe", "f"}, {"./installer.zip", "x"}, {"setup.exe", "s"}},
       nullptr,
       "Can not read zip entry :installer.zip",
       {"first.exe"},
       {"setup.exe"}},
      {"zero byte in a folder name",
       {{"..X/", "", 040777}, {"setup.exe", "s"}},
       [](const std::string& archive) { PatchName(archive, "..X/", std::string("..\0/", 4)); },
       "Can not read zip entry :..\\0",
       {},
       {"setup.exe"}},
      {"zero byte in a file name",
       {{"a.txtX.exe", "a"}},
       [](const std::string& archive) { PatchName(archive, "a.txtX.exe", std::string("a.txt\0.exe", 10)); },
       "Can not read zip entry :a.txt\\0.exe",
       {},
       {"a.txt"}},
      {"name flagged UTF-8 that is not",
       {{"first.exe", "f"}, {"Gr\xc3\xbc.exe", "s"}},
       [](const std::string& archive) { PatchName(archive, "Gr\xc3\xbc", "Gr\xff\xfe"); },
       "Can not read the name of zip entry number :2",
       {"first.exe"},
       {}},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.what);
    testsupport::TempDir downloads;  // owner-only, as a user's own Downloads folder
    const std::string folder = downloads / "Orvanta_Zentrivo_Installer";
#ifdef _WIN32
    ASSERT_TRUE(std::filesystem::create_directory(folder));
#else
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
#endif
    const std::string archive = folder + "/installer.zip";
    PythonZip(archive, item.entries);
    if (item.damage) item.damage(archive);
    const int before = CountLinesContaining(LogFile(), item.line);

    FileDownloader downloader;
    std::string installer = "untouched";
    EXPECT_FALSE(downloader.UnzipInstaller(folder, "installer.zip", installer));
    EXPECT_EQ(installer, "untouched");
    EXPECT_EQ(CountLinesContaining(LogFile(), item.line), before + 1) << item.line;
    EXPECT_FALSE(FileExists(archive));
    for (const std::string& name : item.left) EXPECT_TRUE(FileExists(folder + "/" + name)) << name;
    for (const std::string& name : item.gone) EXPECT_FALSE(FileExists(folder + "/" + name)) << name;
    if (kUnixModes) {
      EXPECT_EQ(ModeOf(downloads.Path()), 0700u);
      EXPECT_EQ(ModeOf(folder), 0700u);
    }
  }
}

// The archive is recognised as a file, not by its name: a destination given by another
// path (a link to the folder) does not let an entry write over it.
TEST_F(UnzipTest, TheArchiveIsKnownByIdentityNotByName) {
  PythonZip(Archive(), {{"first.exe", "f"}, {"installer.zip", "x"}, {"setup.exe", "s"}});
  const std::string bytes = testsupport::ReadFile(Archive());
  testsupport::TempDir links;
#ifdef _WIN32
  // Under Wine a link of the Linux file system is what the program follows.
  ASSERT_EQ(testsupport::RunProcess({"ln", "-s", folder_.Path(), links / "installer"}).exitCode, 0);
#else
  ASSERT_EQ(symlink(folder_.Path().c_str(), (links / "installer").c_str()), 0);
#endif
  std::vector<std::wstring> files;
  EXPECT_FALSE(Unzip::ExtractZipFiles(strutils::MBToWide(Archive()), strutils::MBToWide(links / "installer"),
                                      files));
  EXPECT_EQ(testsupport::ReadFile(Archive()), bytes);
  EXPECT_FALSE(FileExists(folder_ / "setup.exe"));
}

// The entry as a Windows tool records it in the central directory: made on MS-DOS, with
// FAT attributes only (a DOS maker with Unix mode bits above them is a Unix writer).
void MadeOnWindows(const std::string& archive, const std::string& name) {
  std::string bytes = testsupport::ReadFile(archive);
  ASSERT_TRUE(ChangeHeader(bytes, kCentralHeader, name, [&](std::size_t at) {
    bytes[at + 5] = 0;                                   // made by MS-DOS
    bytes.replace(at + 38, 4, std::string("\x20\0\0\0", 4));  // external attributes: archive
  }));
  testsupport::WriteFile(archive, bytes);
}

// UTF-8 text as a narrow string of the system's code page, as file names are held.
std::string Local(const std::string& utf8) {
  std::wstring wide(utf8.size(), L'\0');
  const int length = platform::MultiByteToWide(platform::CodePage::Utf8, utf8.data(), static_cast<int>(utf8.size()),
                                               wide.data(), static_cast<int>(wide.size()));
  wide.resize(static_cast<std::size_t>(length));
  return strutils::WideToMB(wide);
}

// Names without the UTF-8 flag are code page 437, as Windows zip tools write them; names
// with the flag are UTF-8; Info-ZIP on Unix writes the bytes of its own encoding without
// the flag, and such bytes are read in the system's code page where they are text there.
TEST_F(UnzipTest, EntryNamesAreDecodedByTheirFlagAndMaker) {
  const std::string installer = "Gr\xc3\xbc\xc3\x9f" "e.exe";  // Grüße.exe
  const std::string notes = "\xc3\x84/notes.txt";              // Ä/notes.txt
  const std::string cp437Installer = "Gr\x81\xe1" "e.exe";
  const std::string cp437Notes = "\x8e/notes.txt";
  const auto cp437Names = [&](const std::string& archive) {
    PythonZip(archive, {{"_/notes.txt", "n"}, {"Gr__e.exe", "installer bytes"}});
    PatchName(archive, "_/notes.txt", cp437Notes);
    PatchName(archive, "Gr__e.exe", cp437Installer);
  };
  // The code page 437 bytes name files in the system's code page too where it reads them
  // (any single-byte Windows code page); in UTF-8 they are no text.
  const bool cp437BytesAreLocalText = !strutils::MBToWide(cp437Installer).empty();
  const struct {
    std::string what;
    std::function<void(const std::string&)> make;
    std::string installer;  // the names the files get, in the system's code page
    std::string notes;
  } cases[] = {
      {"code page 437 from a Windows tool",
       [&](const std::string& archive) {
         cp437Names(archive);
         MadeOnWindows(archive, cp437Notes);
         MadeOnWindows(archive, cp437Installer);
       },
       Local(installer), Local(notes)},
      // Where the system's code page has no text for them, the format's own reading stands.
      {"code page 437 made on Unix", cp437Names, cp437BytesAreLocalText ? cp437Installer : Local(installer),
       cp437BytesAreLocalText ? cp437Notes : Local(notes)},
      {"UTF-8 flagged", [&](const std::string& archive) { PythonZip(archive, {{notes, "n"}, {installer, "installer bytes"}}); },
       Local(installer), Local(notes)},
      // The names on the disk are UTF-8 (Linux's), read in the system's code page.
      {"Info-ZIP on Unix, UTF-8 without the flag",
       [&](const std::string& archive) {
         testsupport::WriteFile(source_ / Local(notes), "n");
         testsupport::WriteFile(source_ / Local(installer), "installer bytes");
         InfoZip(source_.Path(), archive);
       },
       installer, notes},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.what);
    item.make(Archive());
    EXPECT_TRUE(Unpack());
    EXPECT_EQ(installer_, folder_ / item.installer);
    EXPECT_EQ(testsupport::ReadFile(folder_ / item.installer), "installer bytes");
    EXPECT_EQ(testsupport::ReadFile(folder_ / item.notes), "n");
  }
}

// Every byte of the code page against Python's own codec, and back.
TEST(Cp437ConvTest, AgreesWithPythonsCodecOnEveryByte) {
  std::string bytes;
  for (int byte = 1; byte < 256; ++byte) bytes += static_cast<char>(byte);
  const auto python = testsupport::RunProcess(
      {"/usr/bin/python3", "-c",
       "import sys; sys.stdout.buffer.write(bytes(range(1, 256)).decode('cp437').encode('utf-8'))"});
  ASSERT_EQ(python.exitCode, 0) << python.output;

  const Cp437Conv conv;
  const wxString decoded(bytes.data(), conv, bytes.size());
  EXPECT_EQ(std::string(decoded.utf8_str()), python.output);
  const wxScopedCharBuffer encoded = decoded.mb_str(conv);
  EXPECT_EQ(std::string(encoded.data(), encoded.length()), bytes);
  EXPECT_EQ(wxString(L"\u20ac").mb_str(conv).length(), 0u);  // no euro sign in the code page
}

// A folder entry for the destination itself ("./") does not hand its mode to the
// installer folder, which stays its owner's alone.
TEST_F(UnzipTest, TheInstallerFolderKeepsItsMode) {
  SKIP_ON_WINDOWS(ZENTRIVO_NO_UNIX_MODES);
  const ScopedUmask open(0);
  ASSERT_EQ(chmod(folder_.Path().c_str(), 0700), 0);
  PythonZip(Archive(), {{"./", "", 040777}, {"setup.exe", "s"}});
  EXPECT_TRUE(Unpack());
  EXPECT_EQ(ModeOf(folder_.Path()), 0700u);
  EXPECT_EQ(testsupport::ReadFile(installer_), "s");
}

// A disk that fills up while the installer is written: the cut installer is removed and
// the extraction fails.
TEST_F(UnzipTest, AFullDiskFailsTheEntryAndRemovesItsFile) {
  SKIP_UNLESS_ROOT("mounting a small file system needs root");
  testsupport::WriteFile(source_ / "readme.txt", "read me");
  testsupport::WriteFile(source_ / "setup.exe", std::string(24 << 20, '\0'), 0755);  // deflates to ~25 KiB
  testsupport::TempDir archives;
  InfoZip(source_.Path(), archives / "installer.zip", "-D");
  testsupport::TempDir disk;
  const testsupport::SmallDisk small(disk.Path(), "size=1m,mode=0700");
  if (!small.Mounted()) GTEST_SKIP() << "tmpfs cannot be mounted here: " << small.Error();
  testsupport::CopyFile(archives / "installer.zip", disk / "installer.zip");
  const std::string line = "Can not write zip entry :setup.exe, error: " + std::to_string(testsupport::kDiskFullError);
  const int before = CountLinesContaining(LogFile(), line);

  FileDownloader downloader;
  std::string installer = "untouched";
  EXPECT_FALSE(downloader.UnzipInstaller(disk.Path(), "installer.zip", installer));
  EXPECT_EQ(installer, "untouched");
  EXPECT_EQ(CountLinesContaining(LogFile(), line), before + 1);
  EXPECT_FALSE(FileExists(disk / "setup.exe"));
  EXPECT_FALSE(FileExists(disk / "installer.zip"));
}

// Zips every file of a folder with Python's zipfile in the layout asked for: stored or
// deflated; the sizes and CRC in a descriptor after the data (as a writer that cannot seek
// back leaves them); a ZIP64 field in the local header that the central directory lacks.
// Fails unless the headers show that layout and zipfile reads each file back unchanged.
void PythonLayoutZip(const std::string& folder, const std::string& archive, int method, bool descriptor,
                     bool localZip64) {
  const std::string script =
      "import os, struct, sys, zipfile\n"
      "src, out, method = sys.argv[1], sys.argv[2], int(sys.argv[3])\n"
      "descriptor, zip64 = sys.argv[4] == '1', sys.argv[5] == '1'\n"
      "class Unseekable:\n"
      "    def __init__(self, f): self.f = f\n"
      "    def write(self, b): return self.f.write(b)\n"
      "    def flush(self): self.f.flush()\n"
      "names = sorted(os.listdir(src))\n"
      "with open(out, 'wb') as raw:\n"
      "    with zipfile.ZipFile(Unseekable(raw) if descriptor else raw, 'w') as z:\n"
      "        for name in names:\n"
      "            info = zipfile.ZipInfo(name)\n"
      "            info.compress_type = method\n"
      "            with open(os.path.join(src, name), 'rb') as f, z.open(info, 'w', force_zip64=zip64) as w:\n"
      "                w.write(f.read())\n"
      "data = open(out, 'rb').read()\n"
      "with zipfile.ZipFile(out) as z:\n"
      "    for info in z.infolist():\n"
      "        at = info.header_offset\n"
      "        flags, = struct.unpack('<H', data[at + 6:at + 8])\n"
      "        extra, = struct.unpack('<H', data[at + 28:at + 30])\n"
      "        assert bool(flags & 8) == descriptor, info.filename\n"
      "        assert (extra > len(info.extra)) == zip64, info.filename\n"
      "        assert info.compress_type == method, info.filename\n"
      "        assert z.read(info) == open(os.path.join(src, info.filename), 'rb').read()\n";
  const auto result = testsupport::RunProcess({"/usr/bin/python3", "-c", script, folder, archive,
                                               std::to_string(method), descriptor ? "1" : "0",
                                               localZip64 ? "1" : "0"});
  ASSERT_EQ(result.exitCode, 0) << result.output;
}

// Bytes that do not compress, longer than any buffer of the extraction.
std::string NoiseBytes(std::size_t size) {
  std::string bytes(size, '\0');
  std::uint32_t state = 12345;
  for (char& c : bytes) {
    state = state * 1664525u + 1013904223u;
    c = static_cast<char>(state >> 24);
  }
  return bytes;
}

std::string TextBytes(std::size_t lines) {
  std::string text;
  for (std::size_t i = 0; i < lines; ++i) text += "line " + std::to_string(i) + " of the release notes\n";
  return text;
}

// Every way the writers lay out an entry's data comes out byte for byte: the data starts
// where the local header's own lengths say, and the sizes and CRC hold whether the local
// header carries them or defers them to a descriptor.
TEST_F(UnzipTest, EveryLayoutOfEntryDataComesOutByteForByte) {
  const std::vector<std::pair<std::string, std::string>> files = {
      {"empty.txt", ""},
      {"noise.bin", NoiseBytes(700 * 1024 + 13)},
      {"one.txt", "1"},
      {"text.txt", TextBytes(40000)},  // about 1.2 MiB, inflates in many blocks
  };
  for (const auto& [name, data] : files) testsupport::WriteFile(source_ / name, data);

  const struct {
    std::string what;
    std::function<void(const std::string&)> make;
  } cases[] = {
      {"zipfile stored", [&](const std::string& a) { PythonLayoutZip(source_.Path(), a, kStored, false, false); }},
      {"zipfile deflated", [&](const std::string& a) { PythonLayoutZip(source_.Path(), a, kDeflated, false, false); }},
      {"zipfile stored, descriptor",
       [&](const std::string& a) { PythonLayoutZip(source_.Path(), a, kStored, true, false); }},
      {"zipfile deflated, descriptor",
       [&](const std::string& a) { PythonLayoutZip(source_.Path(), a, kDeflated, true, false); }},
      {"zipfile stored, longer local extra",
       [&](const std::string& a) { PythonLayoutZip(source_.Path(), a, kStored, false, true); }},
      {"zipfile deflated, longer local extra",
       [&](const std::string& a) { PythonLayoutZip(source_.Path(), a, kDeflated, false, true); }},
      {"zipfile stored, descriptor, longer local extra",
       [&](const std::string& a) { PythonLayoutZip(source_.Path(), a, kStored, true, true); }},
      {"zipfile deflated, descriptor, longer local extra",
       [&](const std::string& a) { PythonLayoutZip(source_.Path(), a, kDeflated, true, true); }},
      // Info-ZIP writing into a pipe: descriptors, and local extra fields longer than the
      // central ones.
      {"Info-ZIP streamed",
       [&](const std::string& a) {
         const auto result = testsupport::RunProcess(
             {"/bin/sh", "-c", "cd \"$1\" && zip -q -r - . | cat > \"$2\"", "sh", source_.Path(), a});
         ASSERT_EQ(result.exitCode, 0) << result.output;
       }},
      {"Info-ZIP stored", [&](const std::string& a) { InfoZip(source_.Path(), a, "-0"); }},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.what);
    testsupport::TempDir archives;
    testsupport::TempDir destination;
    item.make(archives / "installer.zip");
    std::vector<std::wstring> extracted;
    ASSERT_TRUE(Unzip::ExtractZipFiles(strutils::MBToWide(archives / "installer.zip"),
                                       strutils::MBToWide(destination.Path()), extracted));
    EXPECT_EQ(extracted.size(), files.size());
    for (const auto& [name, data] : files) {
      EXPECT_TRUE(testsupport::ReadFile(destination / name) == data) << name;  // no megabytes in the report
    }
  }
}

// An entry that inflates to far more than its headers declare is stopped at the declared
// size: on a disk too small for what it would inflate to, it fails as damaged, not as
// a full disk.
TEST_F(UnzipTest, AnEntryThatInflatesPastItsDeclaredSizeStopsThere) {
  SKIP_UNLESS_ROOT("mounting a small file system needs root");
  testsupport::WriteFile(source_ / "readme.txt", "read me");
  testsupport::WriteFile(source_ / "setup.exe", std::string(24 << 20, '\0'), 0755);  // deflates to ~25 KiB
  testsupport::TempDir archives;
  const std::string archive = archives / "installer.zip";
  InfoZip(source_.Path(), archive, "-D");
  SetField("setup.exe", &Header::sizeAt, 4096, 4)(archive);
  testsupport::TempDir disk;
  const testsupport::SmallDisk small(disk.Path(), "size=1m,mode=0700");
  if (!small.Mounted()) GTEST_SKIP() << "tmpfs cannot be mounted here: " << small.Error();
  const int damaged = CountLinesContaining(LogFile(), "Damaged zip entry :setup.exe");
  const int full = CountLinesContaining(LogFile(), "Can not write zip entry :setup.exe");

  std::vector<std::wstring> extracted;
  EXPECT_FALSE(Unzip::ExtractZipFiles(strutils::MBToWide(archive), strutils::MBToWide(disk.Path()), extracted));
  EXPECT_EQ(CountLinesContaining(LogFile(), "Damaged zip entry :setup.exe"), damaged + 1);
  EXPECT_EQ(CountLinesContaining(LogFile(), "Can not write zip entry :setup.exe"), full);
  EXPECT_FALSE(FileExists(disk / "setup.exe"));
  EXPECT_EQ(testsupport::ReadFile(disk / "readme.txt"), "read me");
}

}  // namespace
