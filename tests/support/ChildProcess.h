// A program the test starts and owns: started with its arguments and environment, waited
// for until it is ready, and at the end stopped (SIGTERM, then SIGKILL after a grace
// period) and always reaped, so no test leaves a server or a launcher behind.
// In the Windows build (under Wine) a program whose name does not end in ".exe" is a Linux
// program (the servers, the shell): Wine starts it, and a small shell wrapper of ours
// gives it what Wine does not (see ChildProcess_windows.cpp).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#include "tests/support/OwnedHandle.h"
#else
#include "platform/linux/unique_fd.h"
#endif

namespace testsupport {

class ChildProcess {
 public:
  struct Options {
    // "NAME=value" entries that replace inherited variables of the same name.
    std::vector<std::string> env;
    // The folder the program starts in; empty for this process's.
    std::string workingDir;
    // Standard output and error go into this file; empty: into a pipe this object reads.
    std::string outputFile;
    // Standard input is a pipe held open until Stop(): a program that ends when its
    // input closes cannot outlive the test process.
    bool inputPipe = false;
    // Standard error stays this process's; only standard output is caught. For chatty
    // servers whose output pipe nobody drains after start.
    bool keepStderr = false;
  };

  // Starts argv[0] (looked up in PATH when it has no "/"); throws when it cannot start.
  explicit ChildProcess(const std::vector<std::string>& argv);
  ChildProcess(const std::vector<std::string>& argv, const Options& options);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t Pid() const { return pid_; }

  // Waits until a line of the output starts with prefix and returns that line; nullopt
  // when the time is up or the program ended first.
  std::optional<std::string> WaitForLine(const std::string& prefix, std::chrono::milliseconds limit);
  // Reads the output pipe until the program closes it (Options::outputFile empty).
  void ReadToEnd();
  // The output read so far (pipe) or the output file's content.
  std::string Output() const;

  // The exit code once the program has ended (128 + the signal when a signal ended
  // it); nullopt when it still runs after the limit.
  std::optional<int> WaitExit(std::chrono::milliseconds limit);
  // Waits as long as it takes.
  int Wait();
  bool Signalled() const { return signalled_; }

  // SIGTERM, then SIGKILL when the program has not ended within grace; reaps it.
  void Stop(std::chrono::milliseconds grace = std::chrono::seconds(5));

 private:
  void Start(const std::vector<std::string>& argv, const Options& options);
  bool ReadSome(std::chrono::milliseconds limit);
  bool Reap(bool block);

  pid_t pid_ = -1;
#ifdef _WIN32
  void StartWindowsProgram(const std::vector<std::string>& argv, const Options& options);
  void StartLinuxProgram(const std::vector<std::string>& argv, const Options& options);
  void SignalLinuxProgram(const char* signal);
  std::string OutputPath() const;

  OwnedHandle process_;  // a Windows program
  OwnedHandle input_;    // our end of its standard input
  std::string folder_;  // the wrapper's files of a Linux program: pid, out, err, rc, stop
  bool linux_ = false;
#else
  platform::UniqueFd input_;   // our end of the program's standard input
  platform::UniqueFd output_;  // our end of the program's standard output, when a pipe
#endif
  std::string outputFile_;
  std::string read_;  // what came through the pipe so far
  std::optional<int> exitCode_;
  bool signalled_ = false;
};

}  // namespace testsupport
