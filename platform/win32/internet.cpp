// The internet client over WinINet. Blocking WinINet calls run on a helper thread so that
// the caller can keep its own limits: the abort check and the headers time-out while a
// URL opens, the wait of QueryDataAvailable. An open that is given up closes the session's
// root handle, WinINet's way of cancelling a blocking call; the session then opens nothing
// more.
#include "platform/internet.h"

#include <windows.h>
#include <wininet.h>
#undef DeleteUrlCacheEntry

#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

std::mutex timeoutsLock;
InternetTimeouts timeouts;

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

}  // namespace

void SetInternetTimeouts(const InternetTimeouts& value) {
  std::lock_guard<std::mutex> guard(timeoutsLock);
  timeouts = value;
}

InternetTimeouts GetInternetTimeouts() {
  std::lock_guard<std::mutex> guard(timeoutsLock);
  return timeouts;
}

// --- session --------------------------------------------------------------------------

InternetSession::~InternetSession() {
  if (multi_ != nullptr) InternetCloseHandle(Handle(multi_));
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
  explicit Transfer(HINTERNET handle) : url(handle) {}
  ~Transfer() {
    // Closing the handle ends a query still waiting on the helper thread.
    InternetCloseHandle(url);
    if (query.valid()) query.wait();
  }
  HINTERNET url;
  std::future<Availability> query;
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

DataAvailability InternetUrl::QueryDataAvailable(std::size_t& bytes, std::chrono::milliseconds wait) {
  if (!transfer_->query.valid()) {
    HINTERNET url = transfer_->url;
    transfer_->query = std::async(std::launch::async, [url] {
      Availability result;
      result.ok = InternetQueryDataAvailable(url, &result.bytes, 0, 0);
      return result;
    });
  }
  if (transfer_->query.wait_for(wait) != std::future_status::ready) return DataAvailability::Pending;
  const Availability result = transfer_->query.get();
  if (!result.ok) return DataAvailability::Failed;
  if (result.bytes == 0) return DataAvailability::End;
  bytes = result.bytes;
  return DataAvailability::Available;
}

bool InternetUrl::Read(void* buffer, std::size_t size, std::size_t& read) {
  read = 0;
  // A query still waiting for data holds the handle; let it finish first.
  if (transfer_->query.valid()) {
    if (!transfer_->query.get().ok) return false;
  }
  DWORD got = 0;
  const DWORD want = size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(size);
  if (!InternetReadFile(transfer_->url, buffer, want, &got)) return false;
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
