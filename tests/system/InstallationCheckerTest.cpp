// The installation check against real executables: PE files built by the mingw-w64
// toolchain (tests/system/fixtures, see make_pe_fixtures.sh) and an ELF file linked here
// with a package-metadata note.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "system/IInstallationChecker.h"
#include "tests/support/TestLocations.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::CountLinesContaining;
using testsupport::LogFile;

struct CheckerRelease {
  void operator()(IInstallationChecker* checker) const { checker->Release(); }
};
using Checker = std::unique_ptr<IInstallationChecker, CheckerRelease>;

const char* const kSizeMessage = "Failed to get file version information size with error: 0x";

std::string ProgramFiles() { return std::getenv("ZENTRIVO_PROGRAM_FILES_X86"); }
std::string InstalledPath() {
  return ProgramFiles() + "/Orvanta/Orvanta Zentrivo/OrvantaZentrivo.exe";
}
std::string Fixture(const std::string& name) {
  return testsupport::SourceDir() + "/tests/system/fixtures/" + name;
}

void Install(const std::string& content) {
  testsupport::WriteFile(InstalledPath(), content, 0755);
}

class InstallationCheckerTest : public testing::Test {
 protected:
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
  testsupport::MakeFolders(ProgramFiles() + "/Orvanta/Orvanta Zentrivo");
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
  // ENODATA, in hexadecimal after the 0x.
  EXPECT_GE(CountLinesContaining(LogFile(), std::string(kSizeMessage) + "3d"), 1);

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
  for (std::size_t length = 0; length < block + 86; length += 7) {
    Install(whole.substr(0, length));
    ASSERT_EQ(Version(), "<none>") << "cut at " << length;
  }
}

TEST_F(InstallationCheckerTest, DamagedPeFilesNeverCrashTheCheck) {
  const std::string whole = testsupport::ReadFile(Fixture("version-10.2.0.315-pe32.exe"));
  std::mt19937 random(4711);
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
  std::string garbage(4096, '\0');
  for (char& c : garbage) c = static_cast<char>(random());
  garbage[0] = 'M';
  garbage[1] = 'Z';
  Install(garbage);
  EXPECT_EQ(Version(), "<none>");
  Install("");
  EXPECT_EQ(Version(), "<none>");
}

TEST_F(InstallationCheckerTest, ReadsTheVersionOfAnElfPackageNote) {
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
  const std::string folder = work / "Programme (x86) Größe";
  testsupport::ScopedEnv programFiles("ZENTRIVO_PROGRAM_FILES_X86", folder);
  Install(testsupport::ReadFile(Fixture("version-6.3.0.250.exe")));
  Checker checker(CreateInstallationChecker());
  std::string path;
  EXPECT_TRUE(checker->CheckBinary(path));
  EXPECT_EQ(path, folder + "/Orvanta/Orvanta Zentrivo/OrvantaZentrivo.exe");
  EXPECT_EQ(Version(), "6.3.0");
}

}  // namespace
