/*
 * Tests CPLSystem::ExecuteProcessAsUser on Linux as root: a session source injected through
 * platform::SetSessionSource chooses the user, and the programs started are shell scripts in the
 * fixture's folder that write what they see (environment, working folder, arguments, descriptors,
 * user id) into files the test reads back. Each fixture gets its own log file, so log line counts
 * start from zero. The Windows build only records a skip, since the session token cannot be had
 * there.
 */
#include <gtest/gtest.h>

#ifdef _WIN32
// Starting a program in the active user's session needs the token of that session
// (WTSQueryUserToken), which only a service may hold, and Wine has none to give.
TEST(ExecuteProcessAsUserTest, NeedsTheSessionTokenOfAnotherUser) {
  GTEST_SKIP() << "Wine gives no session token of another user (WTSQueryUserToken)";
}
#else
#include <fcntl.h>
#include <pthread.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/sessions.h"
#include "system/CPLSystem.h"
#include "system/strutils.h"
#include "tests/support/RootOnly.h"
#include "tests/support/TestSupport.h"

using namespace testsupport;

namespace {

uid_t NobodyUid() {
  const passwd* entry = getpwnam("nobody");
  // When the passwd file has no "nobody" entry, 65534 is used instead.
  return entry != nullptr ? entry->pw_uid : 65534;
}

class ExecuteProcessAsUserTest : public RootOnlyTest {
 protected:
  ExecuteProcessAsUserTest() : RootOnlyTest("starting programs as another user needs root") {}
  void SetUp() override {
    RootOnlyTest::SetUp();
    // When the base SetUp skipped the test, the folder and the sessions are left untouched.
    if (IsSkipped()) return;
    // The folder is opened to everyone so a program run as nobody can still write its result files
    // there.
    chmod(dir.Path().c_str(), 0777);
    // By default there is one active session of the calling user.
    InjectSessions({{"c1", getuid(), true}});
  }
  // The injected source is replaced after each test so no later test sees this fixture's sessions.
  void TearDown() override { platform::SetSessionSource({}); }

  static void InjectSessions(std::vector<platform::SessionInfo> sessions) {
    // The lambda holds its own copy of the list and returns 0 with that list each time it is
    // asked.
    platform::SetSessionSource([sessions](std::vector<platform::SessionInfo>& out) {
      out = sessions;
      return 0;
    });
  }

  // A script that records who and where it runs, then ends with the given code.
  std::string WriteProgram(const std::string& name, const std::string& body) {
    const std::string path = dir / name;
    // Mode 0755 makes the script executable by any user the session may name.
    WriteFile(path, "#!/bin/sh\n" + body + "\n", 0755);
    return path;
  }

  CPL::CPLSystem Request(const std::string& program, const std::string& parameters = "") {
    CPL::CPLSystem request;
    request.wait = true;
    // Tests that need a time limit set timeoutSeconds themselves after this.
    request.timeoutSeconds = -1;
    request.path = strutils::MBToWide(program);
    request.parameters = strutils::MBToWide(parameters);
    return request;
  }

  TempDir dir;
  ScopedEnv logFile{"ZENTRIVO_LOG_FILE", dir / "launcher.log"};
};

TEST_F(ExecuteProcessAsUserTest, WaitsAndReturnsTheExitCodeInTheUsersEnvironment) {
  // A variable only the caller has; the program's environment must not contain it.
  ScopedEnv secret("ZENTRIVO_CALLER_ONLY", std::string("caller"));
  const std::string program = WriteProgram(
      "fetch with space",
      "env > \"$(dirname \"$0\")/env.txt\"; pwd > \"$(dirname \"$0\")/pwd.txt\";"
      "for a in \"$@\"; do echo \"[$a]\"; done > \"$(dirname \"$0\")/args.txt\"; exit 1");
  // The second parameter is quoted and holds a space; args.txt must show it as one argument.
  CPL::CPLSystem request = Request(program, "http://ca.example/x.crl \"" + dir.Path() + "/my list.crl\"");

  EXPECT_TRUE(request.ExecuteProcessAsUser());
  EXPECT_EQ(request.exitCode, 1u);
  const std::string env = ReadFile(dir / "env.txt");
  EXPECT_EQ(env.find("ZENTRIVO_CALLER_ONLY"), std::string::npos);
  // HOME must be the passwd home of the session's user, followed by a newline, so a longer path
  // does not match.
  EXPECT_NE(env.find("HOME=" + std::string(getpwuid(getuid())->pw_dir) + "\n"), std::string::npos);
  EXPECT_NE(env.find("USER="), std::string::npos);
  // The program runs in its own folder, not the caller's working folder.
  EXPECT_EQ(ReadFile(dir / "pwd.txt"), dir.Path() + "\n");
  EXPECT_EQ(ReadFile(dir / "args.txt"),
            "[http://ca.example/x.crl]\n[" + dir.Path() + "/my list.crl]\n");
}

TEST_F(ExecuteProcessAsUserTest, AProgramOutlivingTheLimitIsKilled) {
  // exec makes sleep keep the pid the shell wrote, so that pid is the one that must be gone
  // afterwards.
  const std::string program = WriteProgram("slow", "echo $$ > \"$(dirname \"$0\")/pid\"; exec sleep 30");
  CPL::CPLSystem request = Request(program);
  request.timeoutSeconds = 1;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(request.ExecuteProcessAsUser());
  // Five seconds leaves room over the one-second limit while staying well under the 30 s sleep.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  const pid_t pid = std::stoi(ReadFile(dir / "pid"));
  // kill with signal 0 only checks whether the process exists.
  EXPECT_NE(kill(pid, 0), 0) << "the timed-out program still runs";
  // A limit of 1 second shows up in the log as 1000 milliseconds.
  EXPECT_EQ(CountLinesContaining(LogFile(), "Timed out for 1000 milliseconds"), 1);
}

// Holds an open descriptor of a root-only file without close-on-exec at a number the
// shell can name (3 to 9), a second one far above, one signal blocked and one ignored.
class InheritableState {
 public:
  explicit InheritableState(const std::string& secretPath) {
    testsupport::WriteFile(secretPath, "root only\n", 0600);
    const int fd = open(secretPath.c_str(), O_RDONLY);  // deliberately inheritable
    // The first free number from 9 down is taken; fcntl failing with EBADF means the number is
    // unused.
    for (int n = 9; n >= 3 && low_ < 0; --n) {
      if (fcntl(n, F_GETFD) < 0 && errno == EBADF) low_ = dup2(fd, n);
    }
    // Number 900 checks that descriptors far above the usual range are not passed on either.
    high_ = dup2(fd, 900);
    close(fd);
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR2);
    // Only the calling thread's mask changes; the old mask is kept for the destructor.
    pthread_sigmask(SIG_BLOCK, &blocked, &previousMask_);
    previousUsr1_ = signal(SIGUSR1, SIG_IGN);
  }
  ~InheritableState() {
    // Restoring in reverse order leaves the thread as it was, and closing only the descriptors
    // that were actually taken.
    signal(SIGUSR1, previousUsr1_);
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
    if (low_ >= 0) close(low_);
    if (high_ >= 0) close(high_);
  }
  InheritableState(const InheritableState&) = delete;
  InheritableState& operator=(const InheritableState&) = delete;

  int Low() const { return low_; }
  int High() const { return high_; }

 private:
  int low_ = -1;
  int high_ = -1;
  sigset_t previousMask_;
  void (*previousUsr1_)(int) = SIG_DFL;
};

TEST_F(ExecuteProcessAsUserTest, TheProgramGetsNoDescriptorAndNoSignalStateOfTheCaller) {
  const InheritableState held(dir / "secret");
  ASSERT_GE(held.Low(), 3);
  ASSERT_EQ(held.High(), 900);
  // The program runs as nobody, so it could not reopen the 0600 file even by name.
  InjectSessions({{"c1", NobodyUid(), true}});

  const std::string program = WriteProgram(
      "inspect",
      "d=$(dirname \"$0\")\n"
      "cat <&" + std::to_string(held.Low()) + " > \"$d/read.txt\"\n"
      "for f in /proc/$$/fd/*; do echo \"${f##*/} $(readlink \"$f\")\"; done > \"$d/fds.txt\"");
  CPL::CPLSystem inspect = Request(program);
  EXPECT_TRUE(inspect.ExecuteProcessAsUser());
  EXPECT_EQ(inspect.exitCode, 0u);
  EXPECT_EQ(ReadFile(dir / "read.txt"), "") << "the root-only file was readable";
  const std::string fds = ReadFile(dir / "fds.txt");
  EXPECT_EQ(fds.find("secret"), std::string::npos) << fds;
  // Standard error must point at /dev/null.
  EXPECT_NE(fds.find("\n2 /dev/null\n"), std::string::npos) << fds;

  // A shell clears its signal mask itself; cp shows the one it was started with.
  CPL::CPLSystem copy = Request("/bin/cp", "/proc/self/status \"" + dir / "status" + "\"");
  EXPECT_TRUE(copy.ExecuteProcessAsUser());
  EXPECT_EQ(copy.exitCode, 0u);
  const std::string status = ReadFile(dir / "status");
  // An all-zero mask means SIGUSR2 was not left blocked; the next line checks the same for SIGUSR1
  // being ignored.
  EXPECT_NE(status.find("SigBlk:\t0000000000000000\n"), std::string::npos) << status;
  EXPECT_NE(status.find("SigIgn:\t0000000000000000\n"), std::string::npos) << status;
}

TEST_F(ExecuteProcessAsUserTest, StartResults) {
  const struct {
    const char* what;
    std::string program;
    bool wait;
    bool result;
    // 0xFFFFFFFF is the exit code expected whenever no exit status was collected.
    std::uint32_t exitCode;
  } cases[] = {
      {"missing program", dir / "missing", true, true, 0xFFFFFFFFu},
      {"not executable", WriteProgram("plain", "exit 1"), true, true, 0xFFFFFFFFu},
      {"no wait", WriteProgram("quick", "exit 7"), false, true, 0xFFFFFFFFu},
      {"exit 0", WriteProgram("zero", "exit 0"), true, true, 0u},
  };
  // WriteProgram made "plain" executable; this removes the exec bits before the loop starts it.
  chmod((dir / "plain").c_str(), 0644);
  for (const auto& c : cases) {
    CPL::CPLSystem request = Request(c.program);
    request.wait = c.wait;
    EXPECT_EQ(request.ExecuteProcessAsUser(), c.result) << c.what;
    EXPECT_EQ(request.exitCode, c.exitCode) << c.what;
  }
}

TEST_F(ExecuteProcessAsUserTest, TheFirstActiveSessionWithATokenIsUsed) {
  const std::string program = WriteProgram("who", "id -u > \"$(dirname \"$0\")/uid.txt\"");
  // The idle session comes first and is passed over, so the program must run as nobody from
  // "first", not as the user of "second".
  InjectSessions({{"idle", getuid(), false}, {"first", NobodyUid(), true}, {"second", getuid(), true}});
  CPL::CPLSystem request = Request(program);
  EXPECT_TRUE(request.ExecuteProcessAsUser());
  EXPECT_EQ(request.exitCode, 0u);
  EXPECT_EQ(ReadFile(dir / "uid.txt"), std::to_string(NobodyUid()) + "\n");
}

// An empty list and a list with only an idle session must both fail without starting the program.
TEST_F(ExecuteProcessAsUserTest, NoActiveSessionMeansNoToken) {
  const std::vector<std::vector<platform::SessionInfo>> sessionLists = {
      {}, {{"idle", getuid(), false}}};
  for (const auto& sessions : sessionLists) {
    InjectSessions(sessions);
    CPL::CPLSystem request = Request(WriteProgram("never", "touch \"$(dirname \"$0\")/ran\""));
    EXPECT_FALSE(request.ExecuteProcessAsUser());
    EXPECT_FALSE(FileExists(dir / "ran"));
  }
  // One log line per list gives 2; the fixture's own log file makes the count start at zero.
  EXPECT_EQ(CountLinesContaining(LogFile(), "Failed to get user token"), 2);
}

TEST_F(ExecuteProcessAsUserTest, AnOrdinaryUserHasNoToken) {
  const std::string log = dir / "nobody.log";
  const std::string program = WriteProgram("never", "touch \"$(dirname \"$0\")/ran\"");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child logs to a file of its own in the world-writable folder, which nobody can create.
    setenv("ZENTRIVO_LOG_FILE", log.c_str(), 1);
    // The group is dropped before the user, since after setuid the process may no longer change
    // its group; exit code 3 marks a failed drop.
    if (setgid(NobodyUid()) != 0 && setgid(65534) != 0) _exit(3);
    if (setuid(NobodyUid()) != 0) _exit(3);
    CPL::CPLSystem request = Request(program);
    // Exit 0 means the call refused as expected, and 1 means it succeeded as an ordinary user.
    _exit(request.ExecuteProcessAsUser() ? 1 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(FileExists(dir / "ran"));
  EXPECT_EQ(CountLinesContaining(log, "Failed to get user token"), 1);
}

}  // namespace
#endif
