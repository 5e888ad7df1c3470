// The internet client (the stand-in for WinINet's InternetOpenW, InternetOpenUrlW,
// HttpQueryInfoW, InternetQueryDataAvailable, InternetReadFile and
// DeleteUrlCacheEntryW), over libcurl.
//
// Opening a URL performs an HTTP/1.1 GET up to the end of the final response's headers
// (redirects are followed, http and https only). The body is then pulled in pieces as it
// arrives: at most one buffer of it is held in memory, and the transfer waits while the
// reader has not taken it. The body runs until the server closes the connection
// (Content-Length is only information, as with WinINet); a clean close is the end of the
// data, a reset connection is an error. The environment's proxy settings apply
// (http_proxy, https_proxy, all_proxy, no_proxy); HTTPS uses the system's trusted CAs.
// A connect time-out and a stall time-out (no byte for that long) end a transfer whose
// server has gone quiet; the final response's headers have a time limit of their own,
// so a server that keeps the line busy with interim (1xx) replies cannot hold the open
// call for ever. There is no URL cache.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace platform {

struct InternetTimeouts {
  std::chrono::milliseconds connect{30000};
  std::chrono::seconds stall{30};
  // The whole open call, up to the end of the final response's headers (connecting,
  // redirects and interim replies included).
  std::chrono::milliseconds headers{30000};
};

// Process-wide time-outs for the transfers opened afterwards (tests shorten them).
void SetInternetTimeouts(const InternetTimeouts& timeouts);
InternetTimeouts GetInternetTimeouts();

// Error values of the open and query calls besides libcurl's own codes.
inline constexpr int kInternetCancelled = -1;     // the caller's abort check said stop
inline constexpr int kInternetNoBuffer = 122;     // the value does not fit the buffer
inline constexpr int kInternetNoHeader = 12150;   // the response has no such header

class InternetUrl;

// The root handle: one libcurl multi handle; the user agent goes into every request.
class InternetSession {
 public:
  ~InternetSession();
  InternetSession(const InternetSession&) = delete;
  InternetSession& operator=(const InternetSession&) = delete;

  // Null when libcurl cannot be set up.
  static std::unique_ptr<InternetSession> Open(const std::wstring& userAgent);

 private:
  friend class InternetUrl;
  InternetSession() = default;
  void* multi_ = nullptr;
  std::string userAgent_;
};

enum class HttpQuery { StatusCode, ContentLength };
enum class DataAvailability { Available, End, Pending, Failed };

class InternetUrl {
 public:
  ~InternetUrl();
  InternetUrl(const InternetUrl&) = delete;
  InternetUrl& operator=(const InternetUrl&) = delete;

  // Sends the request and waits for the final response's headers, at most for the
  // headers time-out (then error is CURLE_OPERATION_TIMEDOUT). abort (may be empty) is
  // asked whenever the wait wakes up, at least every 100 ms; when it answers true the
  // request is given up with kInternetCancelled. Null with error set on failure.
  static std::unique_ptr<InternetUrl> Open(InternetSession& session, const std::wstring& url,
                                           const std::function<bool()>& abort, int& error);

  // The status code or a header's value as text, as long as it fits a buffer of
  // bufferBytes bytes of two-byte characters with a terminator.
  bool Query(HttpQuery what, std::size_t bufferBytes, std::wstring& value, int& error) const;

  // How many bytes can be read now. Waits up to `wait` for the first of them: Pending
  // when none arrived meanwhile (the transfer goes on), End when the body is complete,
  // Failed when the connection broke or stalled.
  DataAvailability QueryDataAvailable(std::size_t& bytes, std::chrono::milliseconds wait);

  // Copies up to size bytes of the body, waiting for them when none are there yet; read
  // is 0 at the end of the body. False when the transfer failed.
  bool Read(void* buffer, std::size_t size, std::size_t& read);

 private:
  struct Transfer;
  explicit InternetUrl(std::unique_ptr<Transfer> transfer);
  std::unique_ptr<Transfer> transfer_;
};

// There is no URL cache: always false with error 2 (not found).
bool DeleteUrlCacheEntry(const std::wstring& url, int& error);

}  // namespace platform
