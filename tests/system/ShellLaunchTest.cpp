// The shell launch with real programs that leave a marker file: shell scripts, and on
// Windows a small program of the build (shell_launch_marker.exe) that writes "marker"
// beside itself.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "system/CPLSystem.h"
#include "system/strutils.h"
#include "tests/support/TestLocations.h"
#include "tests/support/TestSupport.h"

#ifdef _WIN32
#include <windows.h>
#endif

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

#ifdef _WIN32
// The marker program under the given name in folder; it writes folder/marker.
std::string MarkerProgram(const std::string& folder, const std::string& name) {
  testsupport::MakeFolders(folder);
  const std::string program = folder + "/" + name;
  std::filesystem::copy_file(testsupport::BuildDir() + "/tests/shell_launch_marker.exe", program);
  return program;
}

// An extension of its own whose "open" runs the program with the document, in the
// machine's classes (Wine's shell reads no per-user ones), for the life of the object.
class FileAssociation {
 public:
  FileAssociation(const std::wstring& extension, const std::string& program)
      : extension_(extension) {
    const std::wstring command = L"\"" + strutils::MBToWide(program) + L"\" \"%1\"";
    Set(extension_, kClass);
    Set(std::wstring(kClass) + L"\\shell\\open\\command", command);
  }
  ~FileAssociation() {
    RegDeleteTreeW(HKEY_CLASSES_ROOT, extension_.c_str());
    RegDeleteTreeW(HKEY_CLASSES_ROOT, kClass);
  }
  FileAssociation(const FileAssociation&) = delete;
  FileAssociation& operator=(const FileAssociation&) = delete;

 private:
  static constexpr const wchar_t* kClass = L"ZentrivoTest.Document";
  static void Set(const std::wstring& key, const std::wstring& value) {
    HKEY handle = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                              nullptr, &handle, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(handle, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    RegCloseKey(handle);
  }
  std::wstring extension_;
};
#else
// A script that writes what it was started with into marker (atomically, by rename).
std::string MarkerScript(const std::string& marker, const std::string& extra = "") {
  return "#!/bin/sh\n" + extra +
         "read -r pid comm state ppid pgrp session rest < /proc/$$/stat\n"
         "out=$(readlink /proc/$$/fd/1)\n"
         "{ echo \"args=$1|$2\"; echo \"own-session=$([ \"$session\" = \"$$\" ] && echo yes)\";"
         " echo \"stdout=$out\"; } > '" +
         marker + ".tmp'\nmv '" + marker + ".tmp' '" + marker + "'\n";
}
#endif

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
#ifdef _WIN32
  const std::string program = MarkerProgram(work.Path(), "tool.exe");
#else
  const std::string program = work / "tool.sh";
  testsupport::WriteFile(program, MarkerScript(marker), 0755);
#endif
  CPL::CPLSystem request = Request(program, L"one \"two words\"");
  EXPECT_TRUE(request.ExecuteProcessViaShell());
  ASSERT_TRUE(Appears(marker));
  const std::string report = testsupport::ReadFile(marker);
  EXPECT_NE(report.find("args=one|two words"), std::string::npos) << report;
#ifndef _WIN32
  EXPECT_NE(report.find("own-session=yes"), std::string::npos) << report;
  EXPECT_NE(report.find("stdout=/dev/null"), std::string::npos) << report;
#endif
  // The request itself is left as it was.
  EXPECT_EQ(request.parameters, L"one \"two words\"");
}

TEST_F(ShellLaunch, DoesNotWaitForTheProgram) {
  testsupport::TempDir work;
  const std::string marker = work / "marker";
#ifdef _WIN32
  CPL::CPLSystem request = Request(MarkerProgram(work.Path(), "slow.exe"), L"--slow");
#else
  testsupport::WriteFile(work / "slow.sh", MarkerScript(marker, "sleep 2\n"), 0755);
  CPL::CPLSystem request = Request(work / "slow.sh");
#endif
  EXPECT_TRUE(request.ExecuteProcessViaShell());
  EXPECT_FALSE(testsupport::FileExists(marker));
  EXPECT_TRUE(Appears(marker));
}

TEST_F(ShellLaunch, StartsAProgramWhosePathHasNonAsciiLetters) {
  testsupport::TempDir work;
#ifdef _WIN32
  // Narrow names are in the system code page there: letters it has.
  const std::string folder = work / strutils::WideToMB(L"Zentrivo Pr\u00fcfung \u00f1");
  const std::string program = MarkerProgram(folder, strutils::WideToMB(L"Setup \u00e4.exe"));
  const std::string marker = folder + "/marker";
#else
  const std::string folder = work / "Zentrivo Prüfung – ñ 日本";
  const std::string marker = folder + "/marker ü";
  const std::string program = folder + "/Setup ä.sh";
  testsupport::WriteFile(program, MarkerScript(marker), 0755);
#endif
  CPL::CPLSystem request = Request(program);
  EXPECT_TRUE(request.ExecuteProcessViaShell());
  EXPECT_TRUE(Appears(marker));
}

TEST_F(ShellLaunch, HandsOtherFilesToTheDesktopOpener) {
  testsupport::TempDir work;
#ifdef _WIN32
  // The program associated with the file's type.
  const std::string marker = work / "bin/marker";
  const FileAssociation association(L".zentrivo-test", MarkerProgram(work / "bin", "opener.exe"));
  const std::string document = work / "readme.zentrivo-test";
#else
  const std::string marker = work / "opened";
  testsupport::WriteFile(work / "bin/xdg-open", MarkerScript(marker), 0755);
  testsupport::ScopedEnv path("PATH", (work / "bin") + ":/usr/bin:/bin");
  const std::string document = work / "readme.txt";
#endif
  testsupport::WriteFile(document, "text\n", 0644);
  CPL::CPLSystem request = Request(document);
  EXPECT_TRUE(request.ExecuteProcessViaShell());
  ASSERT_TRUE(Appears(marker));
#ifdef _WIN32
  const std::string handed = std::filesystem::absolute(document).string();  // the shell's full path
#else
  const std::string handed = document;
#endif
  EXPECT_NE(testsupport::ReadFile(marker).find("args=" + handed + "|"), std::string::npos)
      << testsupport::ReadFile(marker);
}

TEST_F(ShellLaunch, FailuresFollowTheShellsErrorValues) {
  testsupport::TempDir work;
#ifdef _WIN32
  const std::string garbage = work / "garbage.exe";
#else
  const std::string garbage = work / "garbage";
#endif
  testsupport::WriteFile(garbage, std::string("\x01\x02\x03 not a program"), 0755);
  testsupport::WriteFile(work / "data.bin", "data", 0644);
  const testsupport::ScopedEnv path("PATH", work / "no-opener-here");
  struct Case {
    std::string path;
    int error;
  };
  const Case cases[] = {
    {work / "missing.exe", 2},  // file not found
#ifdef _WIN32
    // Wine's shell names a missing folder a missing file, where Windows gives 3; what it
    // does with an empty name differs between the two, so that row is left out.
    {work / "no-folder/missing.exe", 2},
#else
    {work / "no-folder/missing.exe", 3},  // path not found
    {"", 2},
#endif
    {garbage, 11},            // not a program this system can run
    {work / "data.bin", 31},  // no opener to hand it to
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.path);
    const std::string line = kFailure + std::to_string(item.error);
    const int before = CountLinesContaining(LogFile(), line);
    CPL::CPLSystem request = Request(item.path);
    EXPECT_FALSE(request.ExecuteProcessViaShell());
    EXPECT_EQ(CountLinesContaining(LogFile(), line), before + 1) << testsupport::ReadFile(LogFile());
  }
}

}  // namespace
