/*
 * Runs HTTP GETs through libcurl's multi interface, driven only from the calling thread.
 * InternetSession holds one multi handle and the user agent. InternetUrl::Open adds an easy
 * transfer and pumps it until the final response's headers are in; QueryDataAvailable and Read
 * then pump it further and take body bytes out of a fixed buffer. curl's callbacks fill the
 * Transfer's header list and buffer, the body callback pauses the transfer when the buffer is
 * full, and the reader resumes it once it has emptied the buffer. Each Transfer uses its session's
 * multi handle again when destroyed.
 */
#include "platform/internet.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/codepage.h"
#include "platform/linux/curl_library.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// The body held at most; curl hands over up to kReceiveSize at a time (large receives
// keep the system calls per gigabyte few).
constexpr std::size_t kBufferSize = 256 * 1024;
// Given to curl as CURLOPT_BUFFERSIZE; kBufferSize holds two such pieces before a pause.
constexpr long kReceiveSize = 128 * 1024;
// Caps each wait while headers are awaited, so abort is polled at least this often.
constexpr std::chrono::milliseconds kAbortCheckInterval{100};
constexpr long kMaxRedirects = 10;


std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string Trim(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// URLs are ASCII: widened and narrowed character by character.
std::string NarrowUrl(const std::wstring& url) {
  std::string narrow;
  for (const wchar_t c : url) {
    // Any character outside 1..0x7F, a negative wchar_t included, gives an empty string, which
    // Open reports as a malformed URL.
    if (c <= 0 || c > 0x7F) return {};
    narrow += static_cast<char>(c);
  }
  return narrow;
}

// These are the redirects curl follows here; with a Location header, their headers are not the
// final ones.
bool IsFollowedRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

// --- session --------------------------------------------------------------------------

InternetSession::~InternetSession() {
  // Curl() is non-null here, because Open creates a session only after the library has loaded.
  if (multi_ != nullptr) Curl()->multi_cleanup(static_cast<CURLM*>(multi_));
}

std::unique_ptr<InternetSession> InternetSession::Open(const std::wstring& userAgent) {
  if (Curl() == nullptr) return nullptr;
  std::unique_ptr<InternetSession> session(new InternetSession());
  session->multi_ = Curl()->multi_init();
  session->userAgent_ = WideToAnsi(userAgent);
  // A session without a multi handle is dropped; its destructor skips cleanup for the null handle.
  if (session->multi_ == nullptr) return nullptr;
  return session;
}

// --- one transfer ---------------------------------------------------------------------

struct InternetUrl::Transfer {
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  curl_slist* requestHeaders = nullptr;
  bool added = false;

  std::vector<char> buffer = std::vector<char>(kBufferSize);
  std::size_t begin = 0;  // unread body lies in [begin, end)
  std::size_t end = 0;
  // Set only when TakeBody returns the pause code; cleared by Resume.
  bool paused = false;

  long status = 0;
  std::vector<std::pair<std::string, std::string>> headers;  // of the latest response
  // Set when a response with status >= 200 that is not a followed redirect has ended its headers.
  bool headersDone = false;
  bool done = false;
  CURLcode result = CURLE_OK;

  ~Transfer() {
    if (added) Curl()->multi_remove_handle(multi, easy);
    if (easy != nullptr) Curl()->easy_cleanup(easy);
    if (requestHeaders != nullptr) Curl()->slist_free_all(requestHeaders);
  }

  std::size_t Buffered() const { return end - begin; }

  static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
    static_cast<Transfer*>(self)->TakeHeaderLine(std::string(data, size * count));
    // Returning the full length tells curl the header line was taken; any other count would end
    // the transfer.
    return size * count;
  }

  static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self) {
    return static_cast<Transfer*>(self)->TakeBody(data, size * count);
  }

  void TakeHeaderLine(const std::string& line) {
    // A status line starts a new response, so the headers of an interim reply or a redirect are
    // dropped. The status is the number after the first space, or 0 when there is no space.
    if (line.rfind("HTTP/", 0) == 0) {
      headers.clear();
      const std::size_t space = line.find(' ');
      status = space == std::string::npos ? 0 : std::strtol(line.c_str() + space + 1, nullptr, 10);
      return;
    }
    const std::string text = Trim(line);
    if (text.empty()) {
      // The end of one response's headers; informational and followed ones lead to more.
      const bool redirected = IsFollowedRedirect(status) && HeaderValue("location") != nullptr;
      // A 1xx status stays below 200, and a followed redirect leads to another response, so
      // neither marks the headers done; a 301 without Location does.
      if (status >= 200 && !redirected) headersDone = true;
      return;
    }
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) return;
    // Names are lowercased and values trimmed, so HeaderValue finds "content-length" whatever its
    // case.
    headers.emplace_back(Lower(Trim(text.substr(0, colon))), Trim(text.substr(colon + 1)));
  }

  // Takes the piece when it fits; otherwise the transfer pauses until the reader has
  // made room, and curl hands the same piece over again.
  std::size_t TakeBody(const char* data, std::size_t size) {
    // When everything has been read, writing starts at the front again without a move.
    if (begin > 0 && begin == end) begin = end = 0;
    // Example with a 256 KiB buffer: begin 200 KiB, end 250 KiB and a 128 KiB piece overflow, so
    // the 50 KiB unread move to the front and the piece lands at 50..178 KiB. With begin 0 and end
    // 200 KiB, the transfer pauses instead.
    if (end + size > buffer.size() && begin > 0) {
      std::memmove(buffer.data(), buffer.data() + begin, end - begin);
      end -= begin;
      begin = 0;
    }
    if (end + size > buffer.size()) {
      if (end > 0) {
        paused = true;
        return CURL_WRITEFUNC_PAUSE;
      }
      // Reached only with an empty buffer. A pause there could never be relieved by reading, so
      // the buffer grows to fit the piece instead.
      buffer.resize(size);  // a piece larger than the whole buffer
    }
    std::memcpy(buffer.data() + end, data, size);
    end += size;
    return size;
  }

  const std::string* HeaderValue(const std::string& name) const {
    for (const auto& [key, value] : headers) {
      if (key == name) return &value;
    }
    return nullptr;
  }

  // Lets curl move data, then collects the outcome when the transfer has ended.
  void Perform() {
    int running = 0;
    // A multi error ends this transfer as a receive error.
    const CURLMcode code = Curl()->multi_perform(multi, &running);
    if (code != CURLM_OK) {
      Finish(CURLE_RECV_ERROR);
      return;
    }
    int left = 0;
    // Drains every queued message; ones for other easy handles on the same multi handle are
    // dropped.
    while (CURLMsg* message = Curl()->multi_info_read(multi, &left)) {
      if (message->msg == CURLMSG_DONE && message->easy_handle == easy) Finish(message->data.result);
    }
  }

  void Finish(CURLcode code) {
    done = true;
    result = code;
  }

  void Wait(std::chrono::milliseconds limit) {
    // Waits at most 100 ms whatever is asked, so callers loop and check again; a negative limit
    // becomes 0.
    const int milliseconds = static_cast<int>(std::clamp<std::int64_t>(limit.count(), 0, 100));
    Curl()->multi_poll(multi, nullptr, 0, milliseconds, nullptr);
  }

  void Resume() {
    if (!paused) return;
    paused = false;
    Curl()->easy_pause(easy, CURLPAUSE_CONT);  // may hand the held piece over at once
  }
};

InternetUrl::InternetUrl(std::unique_ptr<Transfer> transfer) : transfer_(std::move(transfer)) {}

InternetUrl::~InternetUrl() = default;

std::unique_ptr<InternetUrl> InternetUrl::Open(InternetSession& session, const std::wstring& url,
                                               const std::function<bool()>& abort, int& error) {
  // error is set before each step that can fail, so an early return reports it. Everything from
  // easy_init up to the header loop reports out of memory.
  error = CURLE_URL_MALFORMAT;
  const std::string address = NarrowUrl(url);
  if (address.empty()) return nullptr;
  auto transfer = std::make_unique<Transfer>();
  transfer->multi = static_cast<CURLM*>(session.multi_);
  transfer->easy = Curl()->easy_init();
  error = CURLE_OUT_OF_MEMORY;
  if (transfer->easy == nullptr) return nullptr;
  // The body runs to the close of the connection, so ask the server to close it.
  transfer->requestHeaders = Curl()->slist_append(nullptr, "Connection: close");
  if (transfer->requestHeaders == nullptr) return nullptr;

  const InternetTimeouts limits = GetInternetTimeouts();
  CURL* easy = transfer->easy;
  const CurlLibrary& curl = *Curl();  // loaded: the session exists
  // The chain stops at the first option curl refuses, and the transfer is then dropped.
  // IGNORE_CONTENT_LENGTH makes curl read until the close. NOSIGNAL keeps curl from using signals.
  // Under 1 byte per second for the stall time aborts. Both callbacks get the Transfer, whose
  // address stays fixed inside its unique_ptr even when it moves into the InternetUrl.
  const bool configured =
      curl.easy_setopt(easy, CURLOPT_URL, address.c_str()) == CURLE_OK &&
      curl.easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
      curl.easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK &&
      curl.easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
      curl.easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects) == CURLE_OK &&
      curl.easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)) == CURLE_OK &&
      curl.easy_setopt(easy, CURLOPT_USERAGENT, session.userAgent_.c_str()) == CURLE_OK &&
      curl.easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->requestHeaders) == CURLE_OK &&
      curl.easy_setopt(easy, CURLOPT_IGNORE_CONTENT_LENGTH, 1L) == CURLE_OK &&
      curl.easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
      curl.easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveSize) == CURLE_OK &&
      curl.easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count())) == CURLE_OK &&
      curl.easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L) == CURLE_OK &&
      curl.easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.stall.count())) == CURLE_OK &&
      curl.easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader) == CURLE_OK &&
      curl.easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get()) == CURLE_OK &&
      curl.easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::OnBody) == CURLE_OK &&
      curl.easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get()) == CURLE_OK;
  if (!configured) return nullptr;
  if (Curl()->multi_add_handle(transfer->multi, easy) != CURLM_OK) return nullptr;
  // From here on, the Transfer destructor takes the handle off the multi handle before cleaning it
  // up.
  transfer->added = true;

  // A small response may be over before its headers are seen here; it keeps its status
  // and body all the same.
  const auto headersDeadline = Clock::now() + limits.headers;
  // Each turn pumps curl, then checks headers, end, abort and deadline in that order, so headers
  // already in take precedence over a pending abort.
  for (;;) {
    transfer->Perform();
    if (transfer->headersDone) break;
    if (transfer->done) {
      error = transfer->result;
      // A transfer that ended with an error, or before any status line, gives no URL.
      if (transfer->result != CURLE_OK || transfer->status == 0) return nullptr;
      break;
    }
    if (abort && abort()) {
      error = kInternetCancelled;
      return nullptr;
    }
    // Bytes keep coming (interim replies, a header line now and then), so the stall
    // limit never fires: the headers as a whole are timed here.
    const auto now = Clock::now();
    if (now >= headersDeadline) {
      error = CURLE_OPERATION_TIMEDOUT;
      return nullptr;
    }
    // Waits until the next abort check or the deadline, whichever comes first. The remaining time
    // is rounded up so the wait does not fall short of the deadline.
    transfer->Wait(std::min(kAbortCheckInterval,
                            std::chrono::ceil<std::chrono::milliseconds>(headersDeadline - now)));
  }
  error = 0;
  return std::unique_ptr<InternetUrl>(new InternetUrl(std::move(transfer)));
}

// Any query other than StatusCode reads content-length. bufferBytes must hold the text and a
// terminator at 2 bytes per character, so "200" needs 8 bytes; the text is widened byte by byte.
bool InternetUrl::Query(HttpQuery what, std::size_t bufferBytes, std::wstring& value,
                        int& error) const {
  std::string text;
  if (what == HttpQuery::StatusCode) {
    text = std::to_string(transfer_->status);
  } else {
    const std::string* header = transfer_->HeaderValue("content-length");
    if (header == nullptr) {
      error = kInternetNoHeader;
      return false;
    }
    text = *header;
  }
  if ((text.size() + 1) * 2 > bufferBytes) {
    error = kInternetNoBuffer;
    return false;
  }
  value.assign(text.begin(), text.end());
  error = 0;
  return true;
}

// Buffered data comes first, then a paused transfer is resumed, which may deliver at once, then a
// finished transfer gives its outcome. Only then does it pump and wait, and data arriving in
// Perform loops back without waiting. A wait of 0 still pumps once before Pending.
DataAvailability InternetUrl::QueryDataAvailable(std::size_t& bytes,
                                                 std::chrono::milliseconds wait) {
  Transfer& transfer = *transfer_;
  const auto deadline = Clock::now() + wait;
  bytes = 0;
  for (;;) {
    if (transfer.Buffered() > 0) {
      bytes = transfer.Buffered();
      return DataAvailability::Available;
    }
    if (transfer.paused) {
      transfer.Resume();
      continue;
    }
    if (transfer.done) {
      // A clean close ends the body even when it is shorter than announced.
      const bool clean = transfer.result == CURLE_OK || transfer.result == CURLE_PARTIAL_FILE;
      return clean ? DataAvailability::End : DataAvailability::Failed;
    }
    transfer.Perform();
    if (transfer.Buffered() > 0 || transfer.done || transfer.paused) continue;
    const auto now = Clock::now();
    if (now >= deadline) return DataAvailability::Pending;
    transfer.Wait(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now));
  }
}

bool InternetUrl::Read(void* buffer, std::size_t size, std::size_t& read) {
  read = 0;
  std::size_t available = 0;
  DataAvailability state = DataAvailability::Pending;
  while (state == DataAvailability::Pending) {
    // Pending only means the hour passed, so the loop blocks until data, the end or a failure.
    state = QueryDataAvailable(available, std::chrono::hours(1));
  }
  if (state == DataAvailability::Failed) return false;
  // At the end of the body, read stays 0 with success. A null buffer succeeds without consuming
  // anything.
  if (state == DataAvailability::End || buffer == nullptr) return true;
  Transfer& transfer = *transfer_;
  read = std::min(size, transfer.Buffered());
  std::memcpy(buffer, transfer.buffer.data() + transfer.begin, read);
  // The rest of the piece stays for the next call. Once begin reaches end, the next
  // QueryDataAvailable resumes a paused transfer.
  transfer.begin += read;
  return true;
}

// No cache here: always fails with ENOENT.
bool DeleteUrlCacheEntry(const std::wstring& /*url*/, int& error) {
  error = ENOENT;
  return false;
}

}  // namespace platform
