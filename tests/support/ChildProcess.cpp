/*
 * Runs a test's program through posix_spawnp and reaps it. Start wires standard input to a pipe,
 * standard output to a pipe or a file, and standard error after it, then spawns with the merged
 * environment. WaitForLine and ReadToEnd pull the output pipe into read_ through ReadSome.
 * WaitExit, Wait and Stop all go through Reap, which stores the exit status the first time waitpid
 * returns it. Stop runs from the destructor, so the program is reaped even when a test never stops
 * it.
 */
#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "tests/support/TestSupport.h"

extern char** environ;

namespace testsupport {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The inherited environment with the given entries in place of those of the same name.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& entries) {
  std::vector<std::string> env(entries);
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    // The name keeps its '=', so "HOME=/root" gives "HOME=" and a given "HOME=/tmp" drops it,
    // while a given "HOMEX=1" does not. An entry with no '=' gives an empty name, which every
    // given entry starts with.
    const std::string name = entry.substr(0, entry.find('=') + 1);
    const bool replaced = std::any_of(entries.begin(), entries.end(),
                                      [&](const std::string& given) { return given.rfind(name, 0) == 0; });
    if (!replaced) env.push_back(entry);
  }
  return env;
}

// The pointers point into texts, so texts must not change or go away before the spawn. The null at
// the end ends the argv or envp array.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

struct Pipe {
  platform::UniqueFd read;
  platform::UniqueFd write;
};

Pipe MakePipe() {
  int fds[2];
  // Close-on-exec keeps both raw ends out of the child; it gets only the copies set up by adddup2.
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  return {platform::UniqueFd(fds[0]), platform::UniqueFd(fds[1])};
}

// The complete line of the text that starts with prefix.
std::optional<std::string> FindLine(const std::string& text, const std::string& prefix) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string::npos) break;
    // A last line that has no '\n' yet is never matched, so a half-written line is never returned.
    if (text.compare(at, prefix.size(), prefix) == 0) return text.substr(at, end - at);
    at = end + 1;
  }
  return std::nullopt;
}

// Owns the spawn attributes for the length of one start.
class FileActions {
 public:
  FileActions() { posix_spawn_file_actions_init(&actions_); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  posix_spawn_file_actions_t* Get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv) : ChildProcess(argv, Options{}) {}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const Options& options)
    : outputFile_(options.outputFile) {
  Start(argv, options);
}

ChildProcess::~ChildProcess() { Stop(); }

void ChildProcess::Start(const std::vector<std::string>& argv, const Options& options) {
  if (argv.empty()) throw std::invalid_argument("no program to start");
  FileActions actions;
  Pipe input;
  Pipe output;
  if (options.inputPipe) {
    input = MakePipe();
    posix_spawn_file_actions_adddup2(actions.Get(), input.read.Get(), 0);
  }
  if (outputFile_.empty()) {
    output = MakePipe();
    posix_spawn_file_actions_adddup2(actions.Get(), output.write.Get(), 1);
  } else {
    posix_spawn_file_actions_addopen(actions.Get(), 1, outputFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  // This runs after descriptor 1 is set up, so standard error goes to the same pipe or file as
  // standard output.
  if (!options.keepStderr) posix_spawn_file_actions_adddup2(actions.Get(), 1, 2);
  if (!options.workingDir.empty()) {
    posix_spawn_file_actions_addchdir_np(actions.Get(), options.workingDir.c_str());
  }

  std::vector<std::string> argText(argv);
  std::vector<std::string> envText = MergedEnvironment(options.env);
  const std::vector<char*> args = Pointers(argText);
  const std::vector<char*> env = Pointers(envText);
  const int rc = posix_spawnp(&pid_, args[0], actions.Get(), nullptr, args.data(), env.data());
  if (rc != 0) {
    pid_ = -1;
    throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
  }
  // The child's ends (input.read, output.write) close when the Pipe locals go out of scope.
  // Without that, reading the output would never see end of file.
  input_ = std::move(input.write);
  output_ = std::move(output.read);
}

bool ChildProcess::ReadSome(milliseconds limit) {
  pollfd waiting{output_.Get(), POLLIN, 0};
  const int ready = poll(&waiting, 1, static_cast<int>(limit.count()));
  // A timeout or an interrupted poll still counts as going on. Any other poll error stops the
  // reading.
  if (ready <= 0) return ready == 0 || errno == EINTR;
  char buffer[4096];
  const ssize_t n = read(output_.Get(), buffer, sizeof buffer);
  if (n < 0) return errno == EINTR;
  if (n == 0) return false;  // the program closed its output
  read_.append(buffer, static_cast<std::size_t>(n));
  return true;
}

std::optional<std::string> ChildProcess::WaitForLine(const std::string& prefix, milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (true) {
    if (const auto line = FindLine(Output(), prefix)) return line;
    const auto left = std::chrono::duration_cast<milliseconds>(end - Clock::now());
    if (left <= milliseconds(0)) return std::nullopt;
    if (output_.IsOpen()) {
      // The pipe has closed or failed, so nothing more will come. One last search catches a line
      // read just now.
      if (!ReadSome(std::min(left, milliseconds(100)))) return FindLine(Output(), prefix);
    } else {
      // The output goes to a file, so the loop checks for the program's end and reads the file
      // again.
      if (Reap(false)) return FindLine(Output(), prefix);
      std::this_thread::sleep_for(milliseconds(10));
    }
  }
}

void ChildProcess::ReadToEnd() {
  if (!output_.IsOpen()) return;
  while (ReadSome(milliseconds(1000))) {
  }
}

std::string ChildProcess::Output() const { return outputFile_.empty() ? read_ : ReadFile(outputFile_); }

bool ChildProcess::Reap(bool block) {
  // waitpid can reap a process only once, so a stored exit code answers every later call.
  if (exitCode_) return true;
  if (pid_ <= 0) return false;
  int status = 0;
  pid_t reaped = 0;
  do {
    reaped = waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (reaped < 0 && errno == EINTR);
  if (reaped != pid_) return false;
  signalled_ = WIFSIGNALED(status);
  // For example, a program killed by SIGKILL (9) gets 137.
  exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return true;
}

std::optional<int> ChildProcess::WaitExit(milliseconds limit) {
  WaitFor([this] { return Reap(false); }, limit);
  return exitCode_;
}

int ChildProcess::Wait() {
  Reap(true);
  return exitCode_.value_or(-1);
}

void ChildProcess::Stop(milliseconds grace) {
  // Closing the input first lets a program that ends on end of input stop before any signal is
  // sent.
  input_.Reset();
  if (pid_ > 0 && !Reap(false)) {
    kill(pid_, SIGTERM);
    if (!WaitExit(grace)) {
      kill(pid_, SIGKILL);
      Reap(true);
    }
  }
  output_.Reset();
}

}  // namespace testsupport
