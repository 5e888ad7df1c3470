/*
 * Starts a program as another user and tracks it. CreateProcessAsUser prepares a ChildPlan with
 * every string and group, forks with all signals blocked, and in the child RunChild resets
 * signals, points the standard streams at /dev/null, closes descriptors, switches groups, gid and
 * uid, then execs. A close-on-exec pipe tells the parent whether exec happened: end of file means
 * it did, an int is the errno value of the step that failed. The ProcessHandle then holds the pid
 * and a pidfd for WaitForProcess, TerminateProcess and GetExitCodeProcess, and a handle dropped
 * before its child was collected passes it to ReapChildLater.
 */
#include "platform/user_process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <thread>
#include <utility>
#include <vector>

#include "platform/codepage.h"
#include "platform/command_line.h"
#include "platform/linux/child_reaper.h"
#include "platform/linux/session_natives.h"
#include "platform/linux/unique_fd.h"

namespace platform {
namespace {

// Everything the child needs, prepared before fork: after it only async-signal-safe calls.
struct ChildPlan {
  std::string path;
  std::string workingFolder;
  std::vector<std::string> arguments;
  std::vector<std::string> environment;
  std::vector<gid_t> groups;
  uid_t uid = 0;
  gid_t gid = 0;
};

bool MakePlan(const UserToken::Native& token, const std::wstring& path,
              const std::wstring& parameters, const EnvironmentBlock::Native& environment,
              const std::wstring& workingFolder, ChildPlan& plan) {
  plan.path = WideToAnsi(path);
  plan.workingFolder = WideToAnsi(workingFolder);
  // An empty converted path fails the plan, which the caller reports as ENOENT.
  if (plan.path.empty()) return false;
  plan.arguments.push_back(plan.path);
  for (const std::wstring& argument : SplitCommandLine(parameters)) {
    plan.arguments.push_back(WideToAnsi(argument));
  }
  plan.environment = environment.entries;
  plan.uid = token.uid;
  plan.gid = token.gid;
  // When the array is too short getgrouplist answers -1 and stores the needed count, so the loop
  // grows to it and retries; the last resize trims to the groups found. A user in 70 groups fails
  // once with count 70, then fills 70.
  int count = 64;
  plan.groups.resize(static_cast<std::size_t>(count));
  while (getgrouplist(token.name.c_str(), token.gid, plan.groups.data(), &count) < 0) {
    plan.groups.resize(static_cast<std::size_t>(count));
  }
  plan.groups.resize(static_cast<std::size_t>(count));
  return true;
}

// The pointers point into the strings' own buffers, so texts must not change while the array is in
// use.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Ignored signals stay ignored across execve: the program gets the default handling of
// every signal instead of what this process chose for itself.
void ResetSignalHandling() {
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  // This runs before RunChild clears the signal mask, so no handler of this process can run in the
  // child.
  for (int signal = 1; signal < NSIG; ++signal) sigaction(signal, &standard, nullptr);
}

// Nothing of ours reaches a program that runs as another user: every descriptor from 3 up
// is closed, except the pipe that reports a failed start (closed by execve itself).
bool CloseInheritedDescriptors(int errorFd) {
  const unsigned int keep = static_cast<unsigned int>(errorFd);
  const unsigned int first = 3;
  // close_range closes an inclusive range: with errorFd 5 the two calls close 3 to 4 and 6 upward;
  // with errorFd 3 only the second call runs, from 4.
  if (keep > first && close_range(first, keep - 1, 0) != 0) return false;
  return close_range(std::max(first, keep + 1), ~0U, 0) == 0;
}

[[noreturn]] void RunChild(ChildPlan& plan, char* const* argv, char* const* envp, int nullFd,
                           int errorFd) {
  int error = 0;
  ResetSignalHandling();
  // dup2 leaves 0 to 2 without close-on-exec, so /dev/null stays as the program's streams while
  // nullFd itself closes at execve.
  dup2(nullFd, 0);
  dup2(nullFd, 1);
  dup2(nullFd, 2);
  sigset_t none;
  sigemptyset(&none);
  // Groups and gid are set while still privileged and uid last, since after setuid the process may
  // no longer change them; chdir runs as the target user.
  if (!CloseInheritedDescriptors(errorFd) || setsid() < 0 ||
      setgroups(plan.groups.size(), plan.groups.data()) != 0 || setgid(plan.gid) != 0 ||
      setuid(plan.uid) != 0 ||
      (!plan.workingFolder.empty() && chdir(plan.workingFolder.c_str()) != 0) ||
      sigprocmask(SIG_SETMASK, &none, nullptr) != 0) {
    error = errno;
  } else {
    execve(plan.path.c_str(), argv, envp);
    error = errno;
  }
  // Sends the errno value of the first failing step, or of execve, to the parent, which reads
  // exactly one int; 127 becomes the child's exit status.
  ssize_t ignored = write(errorFd, &error, sizeof error);
  (void)ignored;
  _exit(127);
}

// Blocks every signal of the calling thread for its lifetime: between fork and execve the
// child must not run a handler of ours, until it has put the default handling in place.
class AllSignalsBlocked {
 public:
  AllSignalsBlocked() {
    sigset_t all;
    sigfillset(&all);
    // The old mask is kept for the parent; the forked child inherits the full mask and clears it
    // only in RunChild.
    pthread_sigmask(SIG_SETMASK, &all, &previous_);
  }
  ~AllSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  AllSignalsBlocked(const AllSignalsBlocked&) = delete;
  AllSignalsBlocked& operator=(const AllSignalsBlocked&) = delete;

 private:
  sigset_t previous_;
};

std::uint32_t ExitCodeOf(int status) {
  if (WIFEXITED(status)) return static_cast<std::uint32_t>(WEXITSTATUS(status));
  // A child killed by a signal gives 128 plus its number, so SIGKILL (9) yields 137; any other
  // status gives 0xFFFFFFFF.
  if (WIFSIGNALED(status)) return 128u + static_cast<std::uint32_t>(WTERMSIG(status));
  return 0xFFFFFFFFu;
}

}  // namespace

// reaped marks that waitpid has collected the child, and exitCode means something only then.
struct ProcessHandle::Native {
  Native() = default;
  ~Native() { Release(); }
  Native(const Native&) = delete;
  Native& operator=(const Native&) = delete;

  // Runs before the handle takes a new child and when it is destroyed.
  void Release() {
    pidfd.Reset();
    if (pid > 0 && !reaped) {
      // Closing a handle does not stop the program; someone still has to collect it.
      ReapChildLater(pid);
    }
    pid = -1;
    reaped = false;
  }

  pid_t pid = -1;
  UniqueFd pidfd;
  bool reaped = false;
  std::uint32_t exitCode = 0;
};

ProcessHandle::ProcessHandle() : native_(std::make_unique<Native>()) {}

ProcessHandle::~ProcessHandle() = default;

bool ProcessHandle::IsValid() const { return native_->pid > 0; }

int CreateProcessAsUser(const UserToken& token, const std::wstring& path,
                        const std::wstring& parameters, const EnvironmentBlock& environment,
                        const std::wstring& workingFolder, ProcessHandle& process) {
  ChildPlan plan;
  if (!MakePlan(token.GetNative(), path, parameters, environment.GetNative(), workingFolder, plan)) {
    return ENOENT;
  }
  std::vector<char*> argv = Pointers(plan.arguments);
  std::vector<char*> envp = Pointers(plan.environment);
  UniqueFd nullFd(open("/dev/null", O_RDWR | O_CLOEXEC));
  int pipeFds[2];
  // Both descriptors are close-on-exec, so neither survives execve in the child.
  if (nullFd.Get() < 0 || pipe2(pipeFds, O_CLOEXEC) != 0) return errno;
  UniqueFd readEnd(pipeFds[0]);
  UniqueFd writeEnd(pipeFds[1]);

  pid_t pid;
  int forkError = 0;
  {
    // The mask comes back in the parent at the end of this block; errno is saved before the
    // destructor runs.
    const AllSignalsBlocked blocked;
    pid = fork();
    if (pid == 0) RunChild(plan, argv.data(), envp.data(), nullFd.Get(), writeEnd.Get());
    forkError = errno;
  }
  if (pid < 0) return forkError;

  // The parent closes its write end, otherwise read would never see end of file after the child's
  // exec.
  writeEnd.Reset();
  int childError = 0;
  ssize_t n;
  while ((n = read(readEnd.Get(), &childError, sizeof childError)) < 0 && errno == EINTR) {
  }
  // Zero bytes means execve succeeded and closed the pipe; a whole int means the child failed and
  // exits with 127, and it is collected here.
  if (n == static_cast<ssize_t>(sizeof childError)) {  // exec never happened
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    // A child that reported 0 still did not exec and is reported as ENOEXEC.
    return childError != 0 ? childError : ENOEXEC;
  }
  ProcessHandle::Native& started = *process.native_;
  // A handle reused for a second start passes its previous child to the reaper.
  started.Release();
  started.pid = pid;
  // pidfd_open answers -1 where it is unavailable, leaving pidfd closed; WaitForProcess then
  // sleeps in short steps.
  started.pidfd.Reset(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
  return 0;
}

WaitResult WaitForProcess(ProcessHandle& process, std::uint32_t limitMs) {
  if (!process.IsValid()) return WaitFailed;
  ProcessHandle::Native& child = *process.native_;
  // A collected child answers at once and is not waited on again.
  if (child.reaped) return WaitObject0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  for (;;) {
    int status = 0;
    // WNOHANG only checks; the pidfd poll or the sleep supplies the wait between checks, so
    // limitMs 0 gives one check and then WaitTimeout.
    const pid_t done = waitpid(child.pid, &status, WNOHANG);
    if (done == child.pid) {
      child.reaped = true;
      child.exitCode = ExitCodeOf(status);
      return WaitObject0;
    }
    if (done < 0 && errno != EINTR) return WaitFailed;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return WaitTimeout;
    const int slice = static_cast<int>(std::min<long long>(left.count(), INT_MAX));
    if (child.pidfd.IsOpen()) {
      pollfd watch{child.pidfd.Get(), POLLIN, 0};
      // A pidfd becomes readable when the child exits, ending the poll before the slice runs out.
      poll(&watch, 1, slice);
    } else {
      // Without a pidfd the check repeats at most every 10 ms.
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min(slice, 10)));
    }
  }
}

bool TerminateProcess(ProcessHandle& process, std::uint32_t exitCode) {
  if (!process.IsValid() || process.native_->reaped) return false;
  ProcessHandle::Native& child = *process.native_;
  // SIGKILL cannot be caught; the blocking waitpid then collects the child, and the given exitCode
  // is recorded instead of its status.
  if (kill(child.pid, SIGKILL) != 0) return false;
  while (waitpid(child.pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  child.reaped = true;
  child.exitCode = exitCode;
  return true;
}

bool GetExitCodeProcess(const ProcessHandle& process, std::uint32_t& exitCode) {
  // Only a collected child has an exit code; one still running gives false.
  if (!process.IsValid() || !process.native_->reaped) return false;
  exitCode = process.native_->exitCode;
  return true;
}

}  // namespace platform
