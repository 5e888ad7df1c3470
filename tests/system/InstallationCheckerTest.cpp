// The installation check against real executables: PE files built by the mingw-w64
// toolchain (tests/system/fixtures, see make_pe_fixtures.sh) and an ELF file linked here
// with a package-metadata note. On Windows the versions come through the system's own
// version calls, and the programs folder is the system's (Wine's C:\Program Files (x86)):
// the tests of this program take it one at a time and remove what they put there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "platform/known_folders.h"
#include "platform/paths.h"
#include "system/IInstallationChecker.h"
#include "system/strutils.h"
#include "tests/support/TestLocations.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowsSkip.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using testsupport::CountLinesContaining;
using testsupport::LogFile;

struct CheckerRelease {
  void operator()(IInstallationChecker* checker) const { checker->Release(); }
};
using Checker = std::unique_ptr<IInstallationChecker, CheckerRelease>;

const char* const kSizeMessage = "Failed to get file version information size with error: 0x";

#ifdef _WIN32
// A file without the resource: ERROR_RESOURCE_DATA_NOT_FOUND from Wine's version calls,
// ERROR_RESOURCE_TYPE_NOT_FOUND from Windows' own.
const char* const kNoVersionErrors[] = {"714", "715"};

std::string ProgramFiles() {
  std::wstring folder;
  EXPECT_EQ(platform::GetKnownFolderPath(platform::KnownFolder::ProgramFilesX86, folder), 0);
  return strutils::WideToMB(folder);
}

// Points the system's programs folder elsewhere for the life of the object (the shell
// reads it from the registry at every call).
class ProgramFilesRedirect {
 public:
  explicit ProgramFilesRedirect(const std::string& folder) {
    const std::wstring wide = strutils::MBToWide(folder);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key_),
              ERROR_SUCCESS);
    DWORD size = sizeof old_;
    EXPECT_EQ(RegQueryValueExW(key_, kValue, nullptr, nullptr, reinterpret_cast<BYTE*>(old_), &size),
              ERROR_SUCCESS);
    Set(wide);
  }
  ~ProgramFilesRedirect() {
    Set(old_);
    RegCloseKey(key_);
  }
  ProgramFilesRedirect(const ProgramFilesRedirect&) = delete;
  ProgramFilesRedirect& operator=(const ProgramFilesRedirect&) = delete;

 private:
  static constexpr const wchar_t* kKey = L"Software\\Microsoft\\Windows\\CurrentVersion";
  static constexpr const wchar_t* kValue = L"ProgramFilesDir (x86)";
  void Set(const std::wstring& value) {
    EXPECT_EQ(RegSetValueExW(key_, kValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
  }
  HKEY key_ = nullptr;
  wchar_t old_[MAX_PATH] = {};
};
#else
const char* const kNoVersionErrors[] = {"3d"};  // ENODATA

std::string ProgramFiles() { return std::getenv("ZENTRIVO_PROGRAM_FILES_X86"); }
#endif

// A path below folder, in this system's spelling.
std::string Below(const std::string& folder, const std::string& relative) {
  std::string path = folder + "/" + relative;
  for (char& c : path) {
    if (c == '/') c = static_cast<char>(platform::kPathSeparator);
  }
  return path;
}
std::string InstalledPath() {
  return Below(ProgramFiles(), "Orvanta/Orvanta Zentrivo/OrvantaZentrivo.exe");
}
std::string Fixture(const std::string& name) {
  return testsupport::SourceDir() + "/tests/system/fixtures/" + name;
}

void Install(const std::string& content) {
  testsupport::WriteFile(InstalledPath(), content, 0755);
}

class InstallationCheckerTest : public testing::Test {
 protected:
#ifdef _WIN32
  ~InstallationCheckerTest() override {
    std::error_code ignored;
    std::filesystem::remove_all(Below(ProgramFiles(), "Orvanta"), ignored);
  }
#endif
  testsupport::TestLocations locations_;

  // The version read by a fresh checker, or "<none>".
  static std::string Version() {
    Checker checker(CreateInstallationChecker());
    std::string version = "<none>";
    if (!checker->GetVersionUptoPatch(version)) {
      EXPECT_EQ(version, "<none>");
    }
    return version;
  }
};

TEST_F(InstallationCheckerTest, FindsTheExecutableAtItsFixedPlace) {
  Checker checker(CreateInstallationChecker());
  std::string path = "stale";
  EXPECT_FALSE(checker->CheckBinary(path));
  EXPECT_EQ(path, "");

  Install("x");
  EXPECT_TRUE(checker->CheckBinary(path));
  EXPECT_EQ(path, InstalledPath());
}

TEST_F(InstallationCheckerTest, MissingExecutableIsNotInstalledAndLogsNothing) {
  testsupport::MakeFolders(Below(ProgramFiles(), "Orvanta/Orvanta Zentrivo"));
  const auto lines = testsupport::ReadLines(LogFile()).size();
  Checker checker(CreateInstallationChecker());
  std::string version = "8.0.1";
  EXPECT_FALSE(checker->GetVersionUptoPatch(version));
  EXPECT_EQ(version, "8.0.1");  // the caller's text stays as it was
  EXPECT_EQ(testsupport::ReadLines(LogFile()).size(), lines);
}

TEST_F(InstallationCheckerTest, ReadsTheFileVersionOfPeFilesUpToThePatch) {
  const std::pair<const char*, const char*> cases[] = {
      {"version-6.3.0.250.exe", "6.3.0"},
      {"version-10.2.0.315-pe32.exe", "10.2.0"},
      {"version-65535.65534.65533.7.exe", "65535.65534.65533"},
      {"version-1.0.0.0.exe", "1.0.0"},
  };
  for (const auto& [fixture, expected] : cases) {
    SCOPED_TRACE(fixture);
    Install(testsupport::ReadFile(Fixture(fixture)));
    EXPECT_EQ(Version(), expected);
  }
}

TEST_F(InstallationCheckerTest, PeWithoutVersionResourceLogsTheSizeFailure) {
  Install(testsupport::ReadFile(Fixture("no-version.exe")));
  const int before = CountLinesContaining(LogFile(), kSizeMessage);
  EXPECT_EQ(Version(), "<none>");
  EXPECT_EQ(CountLinesContaining(LogFile(), kSizeMessage), before + 1);
  // The error in hexadecimal after the 0x.
  int withError = 0;
  for (const char* error : kNoVersionErrors) {
    withError += CountLinesContaining(LogFile(), std::string(kSizeMessage) + error);
  }
  EXPECT_GE(withError, 1);

  Checker checker(CreateInstallationChecker());
  std::string path;
  EXPECT_TRUE(checker->CheckBinary(path));
}

TEST_F(InstallationCheckerTest, TruncatedPeFilesHaveNoVersion) {
  const std::string whole = testsupport::ReadFile(Fixture("version-6.3.0.250.exe"));
  // Every cut before the end of the fixed file information loses the version.
  const std::string key("V\0S\0_\0V\0E\0R\0S\0I\0O\0N\0_\0I\0N\0F\0O\0", 30);
  const std::size_t block = whole.find(key);
  ASSERT_NE(block, std::string::npos);
#ifdef _WIN32
  // The system's calls read a cut file as if padded with zeros to its page: once the
  // signature of the fixed information is in, a version of what is there comes back.
  const std::size_t lastCut = block + 38;
#else
  const std::size_t lastCut = block + 86;
#endif
  for (std::size_t length = 0; length < lastCut; length += 7) {
    Install(whole.substr(0, length));
    ASSERT_EQ(Version(), "<none>") << "cut at " << length;
  }
}

TEST_F(InstallationCheckerTest, DamagedPeFilesNeverCrashTheCheck) {
  std::mt19937 random(4711);
  std::string garbage(4096, '\0');
  for (char& c : garbage) c = static_cast<char>(random());
  garbage[0] = 'M';
  garbage[1] = 'Z';
  Install(garbage);
  EXPECT_EQ(Version(), "<none>");
  Install("");
  EXPECT_EQ(Version(), "<none>");

  SKIP_ON_WINDOWS("Wine's version calls fault on some damaged PE files (a read past the mapped file)");
  const std::string whole = testsupport::ReadFile(Fixture("version-10.2.0.315-pe32.exe"));
  for (int round = 0; round < 400; ++round) {
    std::string damaged = whole;
    for (int flips = 0; flips < 4; ++flips) {
      const std::size_t at = random() % damaged.size();
      damaged[at] = static_cast<char>(random() % 4 == 0 ? 0xFF : random());
    }
    Install(damaged);
    const std::string version = Version();  // any answer, but an answer
    EXPECT_FALSE(version.empty());
  }
}

TEST_F(InstallationCheckerTest, ReadsTheVersionOfAnElfPackageNote) {
  SKIP_ON_WINDOWS("the ELF package note stands in for a version resource on Linux only");
  testsupport::TempDir work;
  testsupport::WriteFile(work / "main.c", "int main(void) { return 0; }\n");
  const std::string output = work / "tool";
  const auto built = testsupport::RunProcess(
      {"cc", "-o", output, work / "main.c",
       "-Xlinker", "--package-metadata={\"type\":\"deb\",\"name\":\"zentrivo\",\"version\":\"7.4.2-1\"}"});
  ASSERT_EQ(built.exitCode, 0) << built.output;
  Install(testsupport::ReadFile(output));
  EXPECT_EQ(Version(), "7.4.2");

  // An ELF file without the note has no version.
  const auto plain = testsupport::RunProcess({"cc", "-o", output, work / "main.c"});
  ASSERT_EQ(plain.exitCode, 0) << plain.output;
  Install(testsupport::ReadFile(output));
  EXPECT_EQ(Version(), "<none>");
}

TEST_F(InstallationCheckerTest, WorksUnderAProgramsFolderWithNonAsciiLetters) {
  testsupport::TempDir work;
#ifdef _WIN32
  // Narrow names are in the system code page there.
  const std::string folder =
      Below(std::filesystem::absolute(work.Path()).string(), strutils::WideToMB(L"Programme (x86) Gr\u00f6\u00dfe"));
  testsupport::MakeFolders(folder);  // the shell gives only folders that exist
  const ProgramFilesRedirect programFiles(folder);
#else
  const std::string folder = work / "Programme (x86) Größe";
  testsupport::ScopedEnv programFiles("ZENTRIVO_PROGRAM_FILES_X86", folder);
#endif
  Install(testsupport::ReadFile(Fixture("version-6.3.0.250.exe")));
  Checker checker(CreateInstallationChecker());
  std::string path;
  EXPECT_TRUE(checker->CheckBinary(path));
  EXPECT_EQ(path, Below(folder, "Orvanta/Orvanta Zentrivo/OrvantaZentrivo.exe"));
  EXPECT_EQ(Version(), "6.3.0");
}

}  // namespace
