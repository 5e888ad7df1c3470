// Starting a program as another user and waiting for it (the stand-in for
// CreateProcessAsUserW, WaitForSingleObject, TerminateProcess, GetExitCodeProcess and the
// handles they use).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/sessions.h"

namespace platform {

enum WaitResult { WaitObject0, WaitTimeout, WaitFailed };

// A started child process. A handle that is let go without a wait still reaps its child,
// so no zombie is left behind.
class ProcessHandle {
 public:
  ProcessHandle();
  ~ProcessHandle();
  ProcessHandle(const ProcessHandle&) = delete;
  ProcessHandle& operator=(const ProcessHandle&) = delete;

  bool IsValid() const;

 private:
  friend int CreateProcessAsUser(const UserToken&, const std::wstring&, const std::wstring&,
                                 const EnvironmentBlock&, const std::wstring&, ProcessHandle&);
  friend WaitResult WaitForProcess(ProcessHandle&, std::uint32_t);
  friend bool TerminateProcess(ProcessHandle&, std::uint32_t);
  friend bool GetExitCodeProcess(const ProcessHandle&, std::uint32_t&);

  struct Native;
  std::unique_ptr<Native> native_;
};

// Forks, drops to the token's user and groups, starts its own session, changes to the
// working folder and executes path with the arguments split from parameters by the
// Windows command-line rules, in the given environment and with no inherited handles
// (standard streams on /dev/null). 0 when the program runs, otherwise a system error
// number (also for a program that cannot be executed).
int CreateProcessAsUser(const UserToken& token, const std::wstring& path,
                        const std::wstring& parameters, const EnvironmentBlock& environment,
                        const std::wstring& workingFolder, ProcessHandle& process);

// Waits up to limitMs milliseconds for the process to end.
WaitResult WaitForProcess(ProcessHandle& process, std::uint32_t limitMs);

// Kills the process and reaps it; the exit code becomes exitCode.
bool TerminateProcess(ProcessHandle& process, std::uint32_t exitCode);

// The exit status of an ended process (128 + signal for one ended by a signal).
bool GetExitCodeProcess(const ProcessHandle& process, std::uint32_t& exitCode);

}  // namespace platform
