/*
 * Tests of the ZLOG call and of the optional logger library: what one call writes, how numbers and
 * text are formatted, that a failing log never reaches the caller, and where the log goes by
 * default. Each fixture test points ZENTRIVO_LOG_FILE at a log inside its own temporary folder, so
 * line counts start from an empty file. The library tests instead run a probe program installed in
 * a fresh folder, once with the library beside it and once without.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include <regex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "app/Log.h"
#include "tests/support/LauncherFolder.h"
#include "tests/support/TestSupport.h"

#ifndef _WIN32
#include "tests/app/DlopenCount.h"
#endif

using namespace testsupport;

namespace {

// Empty when the file has no lines, so a caller's comparison fails instead of calling back() on an
// empty vector.
std::string LastLine(const std::string& path) {
  const auto lines = ReadLines(path);
  return lines.empty() ? std::string() : lines.back();
}

class LoggingTest : public testing::Test {
 protected:
  TempDir dir;
  ScopedEnv logFile{"ZENTRIVO_LOG_FILE", dir / "log/launcher.log"};
  std::string LogPath() const { return dir / "log/launcher.log"; }
};

// Runs first in this program: eight threads log their first line at the same moment.
// (The loads are counted on Linux only, where the test can put itself before dlopen.)
TEST_F(LoggingTest, EightThreadsLoggingFirstLoadTheLibraryOnce) {
#ifndef _WIN32
  // Requires that nothing in this program has logged yet, so the count after the threads must be
  // exactly one load.
  ASSERT_EQ(apptest::DlopenCalls("libLogger.so"), 0);
#endif
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([i] { ZLOG("Test::Thread", "ProjectBase", 4, "thread ", i); });
  }
  for (auto& t : threads) t.join();
#ifndef _WIN32
  EXPECT_EQ(apptest::DlopenCalls("libLogger.so"), 1);
#endif
  // One line per thread: none of the eight first calls is lost while the library is being loaded.
  EXPECT_EQ(ReadLines(LogPath()).size(), 8u);
}

TEST_F(LoggingTest, OneCallWritesOneLineWithAllFields) {
  ZLOG("ProcessHandler::CheckHash", "ProcessHandler", 4, "Hash is invalid");
  const auto lines = ReadLines(LogPath());
  ASSERT_EQ(lines.size(), 1u);
  // Date and time with milliseconds, the level in brackets, the tag, the function name with a
  // number after its colon, then the message.
  const std::regex shape(
      R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[4\] ProcessHandler ProcessHandler::CheckHash:\d+ Hash is invalid$)");
  EXPECT_TRUE(std::regex_match(lines[0], shape)) << lines[0];
}

TEST_F(LoggingTest, NumbersAfterHexPrefixAreHexadecimalOthersDecimal) {
  struct Case {
    std::function<void()> log;
    std::string expected;
  };
  // A number right after text ending in 0x is written in hex: 1813 = 7*256 + 1*16 + 5 gives 715,
  // while the same number after other text stays 1813. Only the number next to the prefix changes:
  // 255 after 0x gives ff, and the later 255 stays decimal.
  const std::vector<Case> cases = {
      {[] { ZLOG("F", "T", 4, "error: 0x", 1813); }, "error: 0x715"},
      {[] { ZLOG("F", "T", 4, "error: ", 1813); }, "error: 1813"},
      {[] { ZLOG("F", "T", 4, "code 0x", 0xFFFFFFFFu); }, "code 0xffffffff"},
      {[] { ZLOG("F", "T", 4, "size 0x", 255, " then ", 255); }, "size 0xff then 255"},
      {[] { ZLOG("F", "T", 4, std::string("0x"), 10); }, "0xa"},
#ifdef _WIN32
      // Narrow text is in the system code page there (Wine's is 1252); the log is UTF-8.
      {[] { ZLOG("F", "T", 4, "path: ", std::string("C:\\\xe4"), ", error: ", 2); },
       "path: C:\\\xc3\xa4, error: 2"},
#else
      {[] { ZLOG("F", "T", 4, "path: ", std::string("/tmp/\xc3\xa4"), ", error: ", 2); },
       "path: /tmp/\xc3\xa4, error: 2"},
#endif
      {[] { ZLOG("F", "T", 2, L"wide ", std::wstring(L"text")); }, "wide text"},
  };
  for (const Case& c : cases) {
    c.log();
    const std::string line = LastLine(LogPath());
    // The last expected.size() characters of the line; the min keeps the start at zero when the
    // line is shorter, so a short line fails the comparison instead of throwing.
    const std::string tail = line.substr(line.size() - std::min(line.size(), c.expected.size()));
    EXPECT_EQ(tail, c.expected) << line;
  }
}

TEST_F(LoggingTest, LineBreaksInsideAMessageStayOnOneLine) {
  ZLOG("F", "T", 4, "first\nsecond\r");
  const auto lines = ReadLines(LogPath());
  ASSERT_EQ(lines.size(), 1u);
  // The breaks come out as backslash escapes, so the message still counts as one line.
  EXPECT_NE(lines[0].find("first\\nsecond\\r"), std::string::npos);
}

TEST_F(LoggingTest, AnUnwritableLogFileDoesNotFailTheCaller) {
  ScopedEnv unwritable("ZENTRIVO_LOG_FILE", std::string("/proc/zentrivo/none.log"));
  EXPECT_NO_THROW(ZLOG("F", "T", 4, "lost"));
}

#ifdef _WIN32
const char* const kProbe = "log_probe.exe";
#else
const char* const kProbe = "log_probe";
#endif

// The probe's output with Windows line ends made plain.
std::string PlainOutput(std::string output) {
  // Removes every carriage return, so output ending in CR LF compares equal to output ending in
  // LF.
  output.erase(std::remove(output.begin(), output.end(), '\r'), output.end());
  return output;
}

TEST(LoggerLibrary, TheProgramRunsTheSameWithAndWithoutTheLibrary) {
  LauncherFolder with, without;
  with.Install(std::string("tests/") + kProbe);
  with.AddLogger();
  without.Install(std::string("tests/") + kProbe);

  const std::string logWith = with / "launcher.log";
  auto result = RunProcess({with / kProbe, "hello from probe"},
                           {"ZENTRIVO_LOG_FILE=" + logWith, "LD_LIBRARY_PATH="});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(PlainOutput(result.output), "logger present\n");
  EXPECT_EQ(CountLinesContaining(logWith, "Probe::Main"), 1);
  EXPECT_EQ(CountLinesContaining(logWith, " hello from probe"), 1);

  const std::string logWithout = without / "launcher.log";
  result = RunProcess({without / kProbe, "hello"},
                      {"ZENTRIVO_LOG_FILE=" + logWithout, "LD_LIBRARY_PATH="});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(PlainOutput(result.output), "logger absent\n");
  EXPECT_FALSE(FileExists(logWithout));
}

#ifdef _WIN32
TEST(LoggerLibrary, DefaultLocationFollowsLocalAppData) {
  LauncherFolder dir;
  dir.Install(std::string("tests/") + kProbe);
  dir.AddLogger();
  const std::string local = std::filesystem::absolute(dir.Path()).string() + "\\local";
  // ZENTRIVO_LOG_FILE is set but empty, and the log is still expected at the default place under
  // LOCALAPPDATA.
  auto result = RunProcess({dir / kProbe, "x"}, {"ZENTRIVO_LOG_FILE=", "LOCALAPPDATA=" + local});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(CountLinesContaining(dir / "local/Orvanta/Orvanta Zentrivo/launcher.log", "Probe::Main"), 1);
}
#else
TEST(LoggerLibrary, DefaultLocationFollowsXdgStateHome) {
  LauncherFolder dir;
  dir.Install("tests/log_probe");
  dir.AddLogger();
  // env -u drops ZENTRIVO_LOG_FILE from the probe's environment, so the default under
  // XDG_STATE_HOME applies.
  auto result = RunProcess({"/usr/bin/env", "-u", "ZENTRIVO_LOG_FILE", dir / "log_probe", "x"},
                           {"XDG_STATE_HOME=" + dir.Path() + "/state"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(CountLinesContaining(dir / "state/orvanta-zentrivo/launcher.log", "Probe::Main"), 1);
}

#endif

}  // namespace
