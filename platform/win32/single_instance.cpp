// One launcher per user and session: a named mutex in the session's namespace, owned by
// the first instance until its process ends; later starts ask it to come forward through
// a named pipe of the same name that only the user's own processes may open.
#include "platform/single_instance.h"

#include <windows.h>

#include "platform/win32/user_only_security.h"

#include <atomic>
#include <thread>
#include <utility>

namespace platform {
namespace {

// One byte each way: the asker writes kRequest, and the running instance answers kConfirmation
// after acting on it.
constexpr char kRequest = 'F';
constexpr char kConfirmation = 'K';

using Clock = std::chrono::steady_clock;

// Owns one kernel handle and closes it on destruction or Reset; it is move-only, so no two owners
// close the same handle.
class Handle {
 public:
  Handle() = default;
  // CreateFileW and CreateNamedPipeW report failure as INVALID_HANDLE_VALUE, CreateMutexW and
  // CreateEventW as null; both become null, so operator bool tests either kind.
  explicit Handle(HANDLE handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
  ~Handle() { Reset(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  HANDLE Get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  void Reset() {
    if (handle_ != nullptr) CloseHandle(std::exchange(handle_, nullptr));
  }

 private:
  HANDLE handle_ = nullptr;
};

// Each char becomes one wchar_t of the same value.
std::wstring Widen(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// The session suffix keeps instances in different sessions on separate pipes, e.g. name "app" in
// session 2 gives \\.\pipe\app-2.
std::wstring PipeName(const std::string& name) {
  DWORD session = 0;
  ProcessIdToSessionId(GetCurrentProcessId(), &session);
  return L"\\\\.\\pipe\\" + Widen(name) + L"-" + std::to_wstring(session);
}

// Waits for an overlapped operation until the deadline or the stop event; cancels it
// when it did not finish.
bool Finish(HANDLE file, OVERLAPPED& operation, DWORD limitMs, HANDLE stop = nullptr) {
  // stop comes second, so WAIT_OBJECT_0 always means the operation's own event; with no stop event
  // only the first entry is waited on.
  const HANDLE events[] = {operation.hEvent, stop};
  const DWORD count = stop != nullptr ? 2 : 1;
  const DWORD woken = WaitForMultipleObjects(count, events, FALSE, limitMs);
  DWORD transferred = 0;
  if (woken == WAIT_OBJECT_0 && GetOverlappedResult(file, &operation, &transferred, FALSE)) return true;
  // After a timeout or stop, the operation is cancelled and then waited for, so the OVERLAPPED and
  // buffer on the caller's stack are out of use when the caller returns.
  CancelIo(file);
  GetOverlappedResult(file, &operation, &transferred, TRUE);
  return false;
}

// Rounded up to whole milliseconds and never below 0: 1.2 ms left gives 2, a passed deadline gives
// 0.
DWORD MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<DWORD>(left);
}

}  // namespace

// mutex is held while this object lives and stop signals the listener thread; error is atomic
// because both the owner and the listener thread write it.
struct SingleInstance::Native {
  std::string name;
  Handle mutex;
  Handle stop;
  std::thread listener;
  std::atomic<int> error{0};
};

SingleInstance::SingleInstance(std::string name) : native_(std::make_unique<Native>()) {
  native_->name = std::move(name);
}

SingleInstance::SingleInstance(std::unique_ptr<Native> native) : native_(std::move(native)) {}

SingleInstance::~SingleInstance() { StopListening(); }

int SingleInstance::Error() const { return native_->error; }

// With initial ownership requested, the creator owns the mutex; a later caller gets the existing
// one with ERROR_ALREADY_EXISTS, and that handle closes when mutex leaves scope. Unguarded means
// no mutex at all, with the error kept for Error().
SingleInstance::Claim SingleInstance::TryClaim() {
  const std::wstring name = L"Local\\" + Widen(native_->name);
  Handle mutex(CreateMutexW(nullptr, TRUE, name.c_str()));
  // Read straight away, before another call can overwrite the last error.
  const DWORD error = GetLastError();
  if (!mutex) {
    native_->error = static_cast<int>(error);
    return Claim::Unguarded;
  }
  if (error == ERROR_ALREADY_EXISTS) return Claim::OtherRunning;
  native_->mutex = std::move(mutex);
  return Claim::First;
}

// True only when the running instance confirmed; opening, writing and reading all share the one
// deadline.
bool SingleInstance::AskToComeForward(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  // The running instance may bring its window to the front on our behalf.
  AllowSetForegroundWindow(ASFW_ANY);
  const std::wstring pipe = PipeName(native_->name);
  Handle file;
  while (!file) {
    // Opened overlapped so that Finish can bound each write and read by the deadline.
    file = Handle(CreateFileW(pipe.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED, nullptr));
    if (file) break;
    const DWORD left = MillisecondsLeft(deadline);
    if (left == 0) return false;
    // Busy with another start, or not listening yet: try again shortly.
    if (GetLastError() == ERROR_PIPE_BUSY) {
      // Each retry waits at most 50 ms, or the time left when that is less.
      WaitNamedPipeW(pipe.c_str(), left < 50 ? left : 50);
    } else {
      Sleep(left < 50 ? left : 50);
    }
  }
  Handle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!event) return false;
  OVERLAPPED operation{};
  operation.hEvent = event.Get();
  const char request = kRequest;
  if (!WriteFile(file.Get(), &request, 1, nullptr, &operation) && GetLastError() != ERROR_IO_PENDING) return false;
  if (!Finish(file.Get(), operation, MillisecondsLeft(deadline))) return false;
  char answer = 0;
  // The event is manual-reset and stays signalled from the write; without the reset, Finish would
  // take the read as done at once.
  ResetEvent(event.Get());
  operation = OVERLAPPED{};
  operation.hEvent = event.Get();
  if (!ReadFile(file.Get(), &answer, 1, nullptr, &operation) && GetLastError() != ERROR_IO_PENDING) return false;
  // True only when the read completed before the deadline and brought kConfirmation.
  return Finish(file.Get(), operation, MillisecondsLeft(deadline)) && answer == kConfirmation;
}

namespace {

// One request on a connected pipe: read it, act, confirm.
void Answer(HANDLE pipe, HANDLE stop, const std::function<void()>& onRequest) {
  // Each step waits at most 5 seconds and stops at once when stop is signalled; a byte other than
  // kRequest ends the exchange without acting.
  Handle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!event) return;
  OVERLAPPED operation{};
  operation.hEvent = event.Get();
  char request = 0;
  if (!ReadFile(pipe, &request, 1, nullptr, &operation) && GetLastError() != ERROR_IO_PENDING) return;
  if (!Finish(pipe, operation, 5000, stop) || request != kRequest) return;
  // Runs on the listener thread, not on the thread that called Listen.
  onRequest();
  ResetEvent(event.Get());
  operation = OVERLAPPED{};
  operation.hEvent = event.Get();
  const char confirmation = kConfirmation;
  if (!WriteFile(pipe, &confirmation, 1, nullptr, &operation) && GetLastError() != ERROR_IO_PENDING) return;
  if (!Finish(pipe, operation, 5000, stop)) return;
  // Disconnecting drops what the asker has not read yet: wait until it closes its end.
  ResetEvent(event.Get());
  operation = OVERLAPPED{};
  operation.hEvent = event.Get();
  char ignored = 0;
  if (ReadFile(pipe, &ignored, 1, nullptr, &operation) || GetLastError() == ERROR_IO_PENDING) {
    Finish(pipe, operation, 5000, stop);
  }
}

// Serves one client at a time: each pass creates a fresh pipe instance, waits for a connection,
// answers it and disconnects, until stop is signalled. A failed creation ends the thread, with its
// error left in error.
void ServeRequests(const std::wstring& name, HANDLE stop, const std::function<void()>& onRequest,
                   std::atomic<int>& error) {
  // The user's own processes alone may ask; nobody from another machine.
  const win32::SecurityDescriptor descriptor = win32::UserOnlySecurity(false);
  if (!descriptor) {
    error = static_cast<int>(GetLastError());
    return;
  }
  SECURITY_ATTRIBUTES security{sizeof security, descriptor.get(), FALSE};
  Handle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  // Polled without waiting before each new instance, so a stop set between clients ends the loop
  // on the next pass.
  while (event && WaitForSingleObject(stop, 0) == WAIT_TIMEOUT) {
    Handle pipe(CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                                 PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                 PIPE_UNLIMITED_INSTANCES, 16, 16, 0, &security));
    if (!pipe) {
      error = static_cast<int>(GetLastError());
      break;
    }
    ResetEvent(event.Get());
    OVERLAPPED connect{};
    connect.hEvent = event.Get();
    // ERROR_PIPE_CONNECTED means a client opened the pipe between creation and this call, which
    // also counts as connected.
    bool connected = ConnectNamedPipe(pipe.Get(), &connect) != FALSE;
    if (!connected) {
      const DWORD state = GetLastError();
      connected = state == ERROR_PIPE_CONNECTED || (state == ERROR_IO_PENDING &&
                                                    Finish(pipe.Get(), connect, INFINITE, stop));
    }
    if (connected) Answer(pipe.Get(), stop, onRequest);
    // The pipe instance itself closes when pipe leaves scope at the end of the pass.
    DisconnectNamedPipe(pipe.Get());
  }
}

}  // namespace

// Any earlier listener is stopped first, so at most one thread serves the pipe; the thread gets
// the raw stop handle, which stop keeps open until StopListening has joined it.
void SingleInstance::Listen(std::function<void()> onRequest) {
  StopListening();
  native_->stop = Handle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!native_->stop) {
    native_->error = static_cast<int>(GetLastError());
    return;
  }
  // error goes by reference; native_ outlives the thread because the destructor joins it.
  native_->listener = std::thread(ServeRequests, PipeName(native_->name), native_->stop.Get(),
                                  std::move(onRequest), std::ref(native_->error));
}

void SingleInstance::StopListening() {
  // Nothing to do when never started or already stopped, so a second call returns at once.
  if (!native_->listener.joinable()) return;
  // Join before closing stop, so the thread never waits on a closed handle.
  SetEvent(native_->stop.Get());
  native_->listener.join();
  native_->stop.Reset();
}

}  // namespace platform
