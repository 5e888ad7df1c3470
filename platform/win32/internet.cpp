// The internet client over WinINet. Blocking WinINet calls run on a helper thread so that
// the caller can keep its own limits: the abort check and the headers time-out while a
// URL opens, the wait of QueryDataAvailable. An open that is given up closes the session's
// root handle, WinINet's way of cancelling a blocking call; the session then opens nothing
// more. Handles are closed on a thread of their own, so that no caller waits for a close.
#include "platform/internet.h"

#include <windows.h>
#include <wininet.h>
#undef DeleteUrlCacheEntry

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

HINTERNET Handle(void* handle) { return static_cast<HINTERNET>(handle); }

void SetTimeout(HINTERNET handle, DWORD option, std::chrono::milliseconds value) {
  DWORD milliseconds = static_cast<DWORD>(value.count());
  InternetSetOptionW(handle, option, &milliseconds, sizeof milliseconds);
}

void ApplyTimeouts(HINTERNET session) {
  const InternetTimeouts limits = GetInternetTimeouts();
  SetTimeout(session, INTERNET_OPTION_CONNECT_TIMEOUT, limits.connect);
  SetTimeout(session, INTERNET_OPTION_SEND_TIMEOUT, limits.stall);
  SetTimeout(session, INTERNET_OPTION_RECEIVE_TIMEOUT, limits.stall);
}

// Closes handles on a thread of its own, in the order they are handed over. Wine closes
// a request by reading off the rest of its body first (a kilobyte at a time, for as long
// as more keeps coming in), which would hold up a cancel by seconds. A URL's handle is
// handed over before its session's: closing the session first would close the URL with
// it, on the caller's thread.
class HandleCloser {
 public:
  static void Close(HINTERNET handle) {
    // Never destroyed: its thread may still run when the program ends.
    static HandleCloser* const closer = new HandleCloser();
    closer->Add(handle);
  }

 private:
  HandleCloser() { std::thread([this] { Run(); }).detach(); }

  void Add(HINTERNET handle) {
    std::lock_guard<std::mutex> guard(lock_);
    waiting_.push_back(handle);
    added_.notify_one();
  }

  void Run() {
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
      added_.wait(guard, [this] { return !waiting_.empty(); });
      const HINTERNET handle = waiting_.front();
      waiting_.pop_front();
      guard.unlock();
      InternetCloseHandle(handle);
      guard.lock();
    }
  }

  std::mutex lock_;
  std::condition_variable added_;
  std::deque<HINTERNET> waiting_;
};

// The result of an InternetOpenUrlW run on the helper thread. Whoever finishes last (the
// helper or the caller that gave up) closes a handle nobody took.
struct PendingOpen {
  std::mutex lock;
  bool done = false;
  bool abandoned = false;
  HINTERNET url = nullptr;
  DWORD error = 0;
};

void RunOpen(const std::shared_ptr<PendingOpen>& pending, HINTERNET session, const std::wstring& url) {
  HINTERNET handle = InternetOpenUrlW(session, url.c_str(), nullptr, 0, 0, 0);
  const DWORD error = handle == nullptr ? GetLastError() : 0;
  std::lock_guard<std::mutex> guard(pending->lock);
  if (pending->abandoned) {
    if (handle != nullptr) InternetCloseHandle(handle);
    return;
  }
  pending->url = handle;
  pending->error = error;
  pending->done = true;
}

struct Availability {
  BOOL ok = FALSE;
  DWORD bytes = 0;
};

// The helper thread of one transfer: it runs InternetQueryDataAvailable whenever asked,
// so that the caller can wait for the answer with a limit of its own. One thread serves
// the whole transfer: a thread started for each query costs more than the piece it waits
// for (under Wine a download ran nine times slower so). The thread holds its own
// share and ends once the transfer is gone and no query of it runs any more.
class QueryWorker {
 public:
  static std::shared_ptr<QueryWorker> Start(HINTERNET url) {
    auto worker = std::make_shared<QueryWorker>();
    std::thread([worker, url] { worker->Run(url); }).detach();
    return worker;
  }

  // Starts a query unless one runs already or its answer waits to be taken.
  void Ask() {
    std::lock_guard<std::mutex> guard(lock_);
    if (state_ != State::Idle) return;
    state_ = State::Asked;
    changed_.notify_all();
  }

  bool Idle() {
    std::lock_guard<std::mutex> guard(lock_);
    return state_ == State::Idle;
  }

  // The answer of the query asked, waiting at most `wait` (for ever without one); false
  // while it still runs.
  bool Take(std::optional<std::chrono::milliseconds> wait, Availability& result) {
    std::unique_lock<std::mutex> guard(lock_);
    const auto answered = [this] { return state_ == State::Answered; };
    if (!wait) {
      changed_.wait(guard, answered);
    } else if (!changed_.wait_for(guard, *wait, answered)) {
      return false;
    }
    result = result_;
    state_ = State::Idle;
    return true;
  }

  // No further query: the thread ends after the one it may be running.
  void Stop() {
    std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
    changed_.notify_all();
  }

 private:
  enum class State { Idle, Asked, Answered };

  void Run(HINTERNET url) {
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
      changed_.wait(guard, [this] { return stopping_ || state_ == State::Asked; });
      if (stopping_) return;
      guard.unlock();
      Availability result;
      result.ok = InternetQueryDataAvailable(url, &result.bytes, 0, 0);
      guard.lock();
      result_ = result;
      state_ = State::Answered;
      changed_.notify_all();
    }
  }

  std::mutex lock_;
  std::condition_variable changed_;
  State state_ = State::Idle;
  bool stopping_ = false;
  Availability result_;
};

}  // namespace

// --- session --------------------------------------------------------------------------

InternetSession::~InternetSession() {
  if (multi_ != nullptr) HandleCloser::Close(Handle(multi_));
}

std::unique_ptr<InternetSession> InternetSession::Open(const std::wstring& userAgent) {
  HINTERNET root = InternetOpenW(userAgent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  if (root == nullptr) return nullptr;
  std::unique_ptr<InternetSession> session(new InternetSession());
  session->multi_ = root;
  return session;
}

// --- one URL ----------------------------------------------------------------------------

struct InternetUrl::Transfer {
  explicit Transfer(HINTERNET handle) : url(handle), queries(QueryWorker::Start(handle)) {}
  // Closing the handle is WinINet's way to end a query still waiting on the helper
  // thread; nobody waits for the close.
  ~Transfer() {
    queries->Stop();
    HandleCloser::Close(url);
  }

  HINTERNET url;
  std::shared_ptr<QueryWorker> queries;
  Clock::time_point lastProgress = Clock::now();
};

InternetUrl::InternetUrl(std::unique_ptr<Transfer> transfer) : transfer_(std::move(transfer)) {}

InternetUrl::~InternetUrl() = default;

std::unique_ptr<InternetUrl> InternetUrl::Open(InternetSession& session, const std::wstring& url,
                                               const std::function<bool()>& abort, int& error) {
  if (session.multi_ == nullptr) {
    error = ERROR_INVALID_HANDLE;
    return nullptr;
  }
  HINTERNET root = Handle(session.multi_);
  ApplyTimeouts(root);
  const auto deadline = Clock::now() + GetInternetTimeouts().headers;
  auto pending = std::make_shared<PendingOpen>();
  std::thread(RunOpen, pending, root, url).detach();
  for (;;) {
    {
      std::lock_guard<std::mutex> guard(pending->lock);
      if (pending->done) {
        if (pending->url == nullptr) {
          error = static_cast<int>(pending->error);
          return nullptr;
        }
        error = 0;
        return std::unique_ptr<InternetUrl>(new InternetUrl(std::make_unique<Transfer>(pending->url)));
      }
    }
    const bool cancelled = abort && abort();
    if (cancelled || Clock::now() >= deadline) {
      {
        std::lock_guard<std::mutex> guard(pending->lock);
        if (pending->done && pending->url != nullptr) InternetCloseHandle(pending->url);
        pending->abandoned = true;
      }
      InternetCloseHandle(root);
      session.multi_ = nullptr;
      error = cancelled ? kInternetCancelled : ERROR_INTERNET_TIMEOUT;
      return nullptr;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool InternetUrl::Query(HttpQuery what, std::size_t bufferBytes, std::wstring& value, int& error) const {
  const DWORD info = what == HttpQuery::StatusCode ? HTTP_QUERY_STATUS_CODE : HTTP_QUERY_CONTENT_LENGTH;
  std::vector<wchar_t> buffer(bufferBytes / sizeof(wchar_t) + 1, L'\0');
  DWORD length = static_cast<DWORD>(bufferBytes);
  if (!HttpQueryInfoW(transfer_->url, info, buffer.data(), &length, nullptr)) {
    error = static_cast<int>(GetLastError());
    return false;
  }
  value.assign(buffer.data(), length / sizeof(wchar_t));
  error = 0;
  return true;
}

// The stall time-out is kept here too: WinINet's receive time-out does not end every
// wait (Wine's does not end this one).
DataAvailability InternetUrl::QueryDataAvailable(std::size_t& bytes, std::chrono::milliseconds wait) {
  transfer_->queries->Ask();
  const auto stallEnd = transfer_->lastProgress + GetInternetTimeouts().stall;
  const auto now = Clock::now();
  const auto untilStall = std::chrono::duration_cast<std::chrono::milliseconds>(stallEnd - now);
  Availability result;
  if (!transfer_->queries->Take(std::min(wait, std::max(untilStall, std::chrono::milliseconds(0))), result)) {
    return Clock::now() >= stallEnd ? DataAvailability::Failed : DataAvailability::Pending;
  }
  if (!result.ok) return DataAvailability::Failed;
  // Wine's receive time-out ends the query as if the body had ended: an end that comes
  // only once the line has been quiet for the whole stall time is that time-out.
  if (result.bytes == 0) {
    return Clock::now() >= stallEnd ? DataAvailability::Failed : DataAvailability::End;
  }
  transfer_->lastProgress = Clock::now();
  bytes = result.bytes;
  return DataAvailability::Available;
}

bool InternetUrl::Read(void* buffer, std::size_t size, std::size_t& read) {
  read = 0;
  // A query still waiting for data holds the handle; let it finish first.
  Availability result;
  if (!transfer_->queries->Idle() && (!transfer_->queries->Take(std::nullopt, result) || !result.ok)) {
    return false;
  }
  DWORD got = 0;
  const DWORD want = size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(size);
  if (!InternetReadFile(transfer_->url, buffer, want, &got)) return false;
  if (got > 0) transfer_->lastProgress = Clock::now();
  read = got;
  return true;
}

bool DeleteUrlCacheEntry(const std::wstring& url, int& error) {
  if (!DeleteUrlCacheEntryW(url.c_str())) {
    error = static_cast<int>(GetLastError());
    return false;
  }
  error = 0;
  return true;
}

}  // namespace platform
