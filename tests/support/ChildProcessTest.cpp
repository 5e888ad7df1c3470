// The child-process helper every server and launcher of the tests runs under: it must
// never leave a program behind, and must not wait out its limit for one that has ended.
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testsupport::ChildProcess;

#ifdef _WIN32
// The programs here are Linux programs (under Wine their pid is a Linux one): gone for
// good once /proc no longer lists them.
constexpr int SIGKILL = 9;
bool Gone(pid_t pid) { return !std::filesystem::exists("/proc/" + std::to_string(pid)); }
#else
// True once the process is gone for good (ended and reaped).
bool Gone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }
#endif

TEST(ChildProcess, StopEndsAProgramThatIgnoresSigtermAndReapsIt) {
  pid_t pid = 0;
  const auto start = Clock::now();
  {
    ChildProcess child({"/bin/sh", "-c", "trap '' TERM; echo READY; while :; do sleep 1; done"});
    ASSERT_TRUE(child.WaitForLine("READY", 10s));
    pid = child.Pid();
    child.Stop(300ms);
    EXPECT_TRUE(child.Signalled());
    EXPECT_EQ(child.WaitExit(0ms), 128 + SIGKILL);
  }
  EXPECT_LT(Clock::now() - start, 5s);
  EXPECT_TRUE(Gone(pid));
}

TEST(ChildProcess, StopLetsAProgramEndOnSigtermWithinTheGrace) {
  ChildProcess child({"/bin/sh", "-c", "trap 'exit 7' TERM; echo READY; while :; do sleep 0.05; done"});
  ASSERT_TRUE(child.WaitForLine("READY", 10s));
  child.Stop(10s);
  EXPECT_FALSE(child.Signalled());
  EXPECT_EQ(child.WaitExit(0ms), 7);
}

// The destructor stops what is still running, also when the test never asked.
TEST(ChildProcess, TheDestructorStopsARunningProgram) {
  pid_t pid = 0;
  {
    ChildProcess child({"sleep", "60"});
    pid = child.Pid();
  }
  EXPECT_TRUE(Gone(pid));
}

// Readiness, through a pipe and through an output file: the line is found when it
// comes, and a program that ends without it is noticed at once.
TEST(ChildProcess, WaitForLineFindsTheLineOrNoticesTheEnd) {
  testsupport::TempDir folder;
  ChildProcess::Options toFile;
  toFile.outputFile = folder / "out";
  for (const ChildProcess::Options& options : {ChildProcess::Options{}, toFile}) {
    SCOPED_TRACE(options.outputFile.empty() ? "pipe" : "file");
    ChildProcess ready({"/bin/sh", "-c", "echo starting; sleep 0.2; echo 'PORT 1234'; exec sleep 60"}, options);
    EXPECT_EQ(ready.WaitForLine("PORT ", 10s), "PORT 1234");

    ChildProcess ended({"/bin/sh", "-c", "echo failed >&2; exit 3"}, options);
    const auto start = Clock::now();
    EXPECT_EQ(ended.WaitForLine("PORT ", 10s), std::nullopt);
    EXPECT_LT(Clock::now() - start, 5s);
    EXPECT_EQ(ended.WaitExit(5s), 3);
    EXPECT_EQ(ended.Output(), "failed\n");
  }
}

TEST(ChildProcess, TheEnvironmentGivenReplacesInheritedEntries) {
  const testsupport::ScopedEnv inherited("ZENTRIVO_CHILD_TEST", std::string("inherited"));
  const testsupport::ScopedEnv kept("ZENTRIVO_CHILD_KEPT", std::string("kept"));
  ChildProcess::Options options;
  options.env = {"ZENTRIVO_CHILD_TEST=given"};
  ChildProcess child({"/bin/sh", "-c", "echo \"$ZENTRIVO_CHILD_TEST $ZENTRIVO_CHILD_KEPT\""}, options);
  child.ReadToEnd();
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_EQ(child.Output(), "given kept\n");
}

TEST(ChildProcess, AProgramThatCannotStartThrows) {
  EXPECT_THROW(ChildProcess({"/nonexistent/program"}), std::runtime_error);
}

}  // namespace
