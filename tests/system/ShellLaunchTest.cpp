// The shell launch with real programs: shell scripts that leave a marker file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "system/CPLSystem.h"
#include "system/strutils.h"
#include "tests/support/TestLocations.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace std::chrono_literals;
using testsupport::CountLinesContaining;
using testsupport::LogFile;

const char* const kFailure = "Faild to Execute Process. Error: ";

CPL::CPLSystem Request(const std::string& path, const std::wstring& parameters = L"") {
  CPL::CPLSystem request;
  request.wait = false;
  request.showCommand = 0;
  request.timeoutSeconds = -1;
  request.exitCode = 0;
  request.path = strutils::MBToWide(path);
  request.parameters = parameters;
  return request;
}

// A script that writes what it was started with into marker (atomically, by rename).
std::string MarkerScript(const std::string& marker, const std::string& extra = "") {
  return "#!/bin/sh\n" + extra +
         "read -r pid comm state ppid pgrp session rest < /proc/$$/stat\n"
         "out=$(readlink /proc/$$/fd/1)\n"
         "{ echo \"args=$1|$2\"; echo \"own-session=$([ \"$session\" = \"$$\" ] && echo yes)\";"
         " echo \"stdout=$out\"; } > '" +
         marker + ".tmp'\nmv '" + marker + ".tmp' '" + marker + "'\n";
}

bool Appears(const std::string& path) {
  return testsupport::WaitFor([&] { return testsupport::FileExists(path); }, 10s);
}

class ShellLaunch : public testing::Test {
 protected:
  testsupport::TestLocations locations_;
};

TEST_F(ShellLaunch, StartsAnExecutableDetachedWithItsParameters) {
  testsupport::TempDir work;
  const std::string marker = work / "marker";
  testsupport::WriteFile(work / "tool.sh", MarkerScript(marker), 0755);
  CPL::CPLSystem request = Request(work / "tool.sh", L"one \"two words\"");
  EXPECT_TRUE(request.ExecuteProcessViaShell());
  ASSERT_TRUE(Appears(marker));
  const std::string report = testsupport::ReadFile(marker);
  EXPECT_NE(report.find("args=one|two words"), std::string::npos) << report;
  EXPECT_NE(report.find("own-session=yes"), std::string::npos) << report;
  EXPECT_NE(report.find("stdout=/dev/null"), std::string::npos) << report;
  // The request itself is left as it was.
  EXPECT_EQ(request.parameters, L"one \"two words\"");
}

TEST_F(ShellLaunch, DoesNotWaitForTheProgram) {
  testsupport::TempDir work;
  const std::string marker = work / "marker";
  testsupport::WriteFile(work / "slow.sh", MarkerScript(marker, "sleep 2\n"), 0755);
  CPL::CPLSystem request = Request(work / "slow.sh");
  EXPECT_TRUE(request.ExecuteProcessViaShell());
  EXPECT_FALSE(testsupport::FileExists(marker));
  EXPECT_TRUE(Appears(marker));
}

TEST_F(ShellLaunch, StartsAProgramWhosePathHasNonAsciiLetters) {
  testsupport::TempDir work;
  const std::string folder = work / "Zentrivo Prüfung – ñ 日本";
  const std::string marker = folder + "/marker ü";
  testsupport::WriteFile(folder + "/Setup ä.sh", MarkerScript(marker), 0755);
  CPL::CPLSystem request = Request(folder + "/Setup ä.sh");
  EXPECT_TRUE(request.ExecuteProcessViaShell());
  EXPECT_TRUE(Appears(marker));
}

TEST_F(ShellLaunch, HandsOtherFilesToTheDesktopOpener) {
  testsupport::TempDir work;
  const std::string marker = work / "opened";
  testsupport::WriteFile(work / "bin/xdg-open", MarkerScript(marker), 0755);
  testsupport::WriteFile(work / "readme.txt", "text\n", 0644);
  testsupport::ScopedEnv path("PATH", (work / "bin") + ":/usr/bin:/bin");
  CPL::CPLSystem request = Request(work / "readme.txt");
  EXPECT_TRUE(request.ExecuteProcessViaShell());
  ASSERT_TRUE(Appears(marker));
  EXPECT_NE(testsupport::ReadFile(marker).find("args=" + (work / "readme.txt") + "|"),
            std::string::npos);
}

TEST_F(ShellLaunch, FailuresFollowTheShellsErrorValues) {
  testsupport::TempDir work;
  testsupport::WriteFile(work / "garbage", std::string("\x01\x02\x03 not a program"), 0755);
  testsupport::WriteFile(work / "data.bin", "data", 0644);
  const testsupport::ScopedEnv path("PATH", work / "no-opener-here");
  const struct {
    std::string path;
    int error;
  } cases[] = {
      {work / "missing.exe", 2},          // file not found
      {work / "no-folder/missing.exe", 3},  // path not found
      {"", 2},
      {work / "garbage", 11},             // not a program this system can run
      {work / "data.bin", 31},            // no opener to hand it to
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.path);
    const std::string line = kFailure + std::to_string(item.error);
    const int before = CountLinesContaining(LogFile(), line);
    CPL::CPLSystem request = Request(item.path);
    EXPECT_FALSE(request.ExecuteProcessViaShell());
    EXPECT_EQ(CountLinesContaining(LogFile(), line), before + 1);
  }
}

}  // namespace
