// Processes started in another user's session through CreateProcessAsUserW, and the
// waits on their handles.
#include "platform/user_process.h"

#include "platform/win32/session_natives.h"

// The interface's names, not the system's macro of the same name.
#undef CreateProcessAsUser

#include <vector>

namespace platform {

// Owns the process handle and closes it when the ProcessHandle goes; it is not copyable, so the
// handle is closed once.
struct ProcessHandle::Native {
  Native() = default;
  ~Native() {
    if (process != nullptr) CloseHandle(process);
  }
  Native(const Native&) = delete;
  Native& operator=(const Native&) = delete;
  HANDLE process = nullptr;
};

ProcessHandle::ProcessHandle() : native_(std::make_unique<Native>()) {}

ProcessHandle::~ProcessHandle() = default;

bool ProcessHandle::IsValid() const { return native_->process != nullptr; }

// The application name is path; the command line holds only the parameters (none when
// empty), as the program's own launcher writes it.
int CreateProcessAsUser(const UserToken& token, const std::wstring& path, const std::wstring& parameters,
                        const EnvironmentBlock& environment, const std::wstring& workingFolder,
                        ProcessHandle& process) {
  // CreateProcessAsUserW may write into its command line, so the parameters are copied into a
  // writable, null-terminated buffer.
  std::vector<wchar_t> commandLine(parameters.begin(), parameters.end());
  commandLine.push_back(L'\0');
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  // No handles are inherited and no console window is made; the block is read as UTF-16, the form
  // CreateEnvironmentBlock produces, and an empty workingFolder means the caller's current folder.
  if (!CreateProcessAsUserW(token.GetNative().handle, path.c_str(),
                            parameters.empty() ? nullptr : commandLine.data(), nullptr, nullptr, FALSE,
                            CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | NORMAL_PRIORITY_CLASS,
                            environment.GetNative().block,
                            workingFolder.empty() ? nullptr : workingFolder.c_str(), &startup, &started)) {
    return static_cast<int>(GetLastError());
  }
  // Only the process handle is kept; any handle process held before is closed before it takes the
  // new one.
  CloseHandle(started.hThread);
  if (process.native_->process != nullptr) CloseHandle(process.native_->process);
  process.native_->process = started.hProcess;
  return 0;
}

// WaitObject0 when the process has ended, WaitTimeout when limitMs passed first, WaitFailed for an
// empty handle or any other result.
WaitResult WaitForProcess(ProcessHandle& process, std::uint32_t limitMs) {
  if (!process.IsValid()) return WaitFailed;
  switch (WaitForSingleObject(process.native_->process, limitMs)) {
    case WAIT_OBJECT_0:
      return WaitObject0;
    case WAIT_TIMEOUT:
      return WaitTimeout;
    default:
      return WaitFailed;
  }
}

bool TerminateProcess(ProcessHandle& process, std::uint32_t exitCode) {
  if (!process.IsValid()) return false;
  if (!::TerminateProcess(process.native_->process, exitCode)) return false;
  // Termination is asynchronous; waiting lets a following GetExitCodeProcess see the final code.
  WaitForSingleObject(process.native_->process, INFINITE);
  return true;
}

bool GetExitCodeProcess(const ProcessHandle& process, std::uint32_t& exitCode) {
  if (!process.IsValid()) return false;
  DWORD code = 0;
  // A process still running reports STILL_ACTIVE (259) as its code.
  if (!::GetExitCodeProcess(process.native_->process, &code)) return false;
  exitCode = code;
  return true;
}

}  // namespace platform
