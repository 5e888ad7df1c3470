// The internet client through the real WinINet against a loopback server: status and
// length queries, the body in pieces, the abort check and the time-outs of the open call,
// and a stalled body that neither blocks the wait nor the close.
#include <gtest/gtest.h>

#include <windows.h>
#include <wininet.h>

#include <chrono>
#include <string>

#include "platform/internet.h"
#include "tests/win32/LoopbackHttpServer.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The internet timeouts are global, so SetUp saves them and TearDown restores them after each
// test. server_ is declared first, so it is built before session_ and destroyed after it.
class Win32Internet : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = platform::GetInternetTimeouts();
    session_ = platform::InternetSession::Open(L"Zentrivo");
    ASSERT_TRUE(session_);
  }
  void TearDown() override { platform::SetInternetTimeouts(saved_); }

  // Builds the URL from the loopback server's path. By default there is no abort check.
  std::unique_ptr<platform::InternetUrl> Open(const std::string& path, int& error,
                                              const std::function<bool()>& abort = {}) {
    return platform::InternetUrl::Open(*session_, server_.Url(path), abort, error);
  }

  LoopbackHttpServer server_;
  std::unique_ptr<platform::InternetSession> session_;
  platform::InternetTimeouts saved_;
};

// Waits up to 5 s for each piece. End returns the body, and any other state but Available fails
// the test. Each read asks for what was reported available, and only the bytes actually read are
// appended.
std::string ReadBody(platform::InternetUrl& url) {
  std::string body;
  for (;;) {
    std::size_t available = 0;
    const platform::DataAvailability state = url.QueryDataAvailable(available, 5s);
    if (state == platform::DataAvailability::End) return body;
    if (state != platform::DataAvailability::Available) {
      ADD_FAILURE() << "state " << static_cast<int>(state);
      return body;
    }
    std::string piece(available, '\0');
    std::size_t read = 0;
    if (!url.Read(piece.data(), piece.size(), read)) {
      ADD_FAILURE() << "read failed";
      return body;
    }
    body.append(piece, 0, read);
  }
}

TEST_F(Win32Internet, ReadsStatusLengthAndTheWholeBody) {
  // The 70000 and 3000000 byte sizes make the body arrive in several pieces. The content is
  // checked at every 4099th byte against the server's pattern.
  for (const std::size_t size : {std::size_t{1}, std::size_t{70000}, std::size_t{3000000}}) {
    SCOPED_TRACE(size);
    int error = -1;
    auto url = Open("/body/" + std::to_string(size), error);
    ASSERT_TRUE(url) << error;
    std::wstring value;
    ASSERT_TRUE(url->Query(platform::HttpQuery::StatusCode, 64, value, error));
    EXPECT_EQ(value, L"200");
    ASSERT_TRUE(url->Query(platform::HttpQuery::ContentLength, 64, value, error));
    EXPECT_EQ(value, std::to_wstring(size));
    const std::string body = ReadBody(*url);
    ASSERT_EQ(body.size(), size);
    for (std::size_t i = 0; i < size; i += 4099) {
      ASSERT_EQ(body[i], LoopbackHttpServer::PatternByte(i)) << i;
    }
  }
}

TEST_F(Win32Internet, QueriesFailWithTheSystemsErrors) {
  int error = 0;
  // A 404 still opens. The missing Content-Length header gives kInternetNoHeader, and a 4-unit
  // buffer is refused with kInternetNoBuffer.
  auto url = Open("/missing", error);
  ASSERT_TRUE(url) << error;
  std::wstring value;
  ASSERT_TRUE(url->Query(platform::HttpQuery::StatusCode, 64, value, error));
  EXPECT_EQ(value, L"404");
  EXPECT_FALSE(url->Query(platform::HttpQuery::ContentLength, 64, value, error));
  EXPECT_EQ(error, platform::kInternetNoHeader);
  EXPECT_FALSE(url->Query(platform::HttpQuery::StatusCode, 4, value, error));
  EXPECT_EQ(error, platform::kInternetNoBuffer);
}

TEST_F(Win32Internet, TheAbortCheckEndsAnOpenThatGetsNoAnswer) {
  const auto start = Clock::now();
  int error = 0;
  // /silent never answers. The abort check turns true after 300 ms, and the open must end with
  // kInternetCancelled well inside 3 s.
  auto url = Open("/silent", error, [start] { return Clock::now() - start > 300ms; });
  EXPECT_FALSE(url);
  EXPECT_EQ(error, platform::kInternetCancelled);
  EXPECT_LT(Clock::now() - start, 3s);
}

TEST_F(Win32Internet, TheHeadersTimeOutEndsAnOpenThatGetsNoAnswer) {
  platform::InternetTimeouts limits = saved_;
  // A 500 ms headers limit makes the open to /silent fail with ERROR_INTERNET_TIMEOUT.
  limits.headers = 500ms;
  platform::SetInternetTimeouts(limits);
  const auto start = Clock::now();
  int error = 0;
  EXPECT_FALSE(Open("/silent", error));
  EXPECT_EQ(error, ERROR_INTERNET_TIMEOUT);
  EXPECT_LT(Clock::now() - start, 3s);
}

TEST_F(Win32Internet, ARefusedConnectionFailsTheOpen) {
  // A port just released by a listener of our own has nobody behind it.
  SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Binding to port 0 lets the system choose a free port, and getsockname reads which one it
  // chose. The socket closes without ever listening, so a connection to that port is refused.
  bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
  int length = sizeof address;
  getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  closesocket(probe);
  const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";
  int error = 0;
  EXPECT_FALSE(platform::InternetUrl::Open(*session_, std::wstring(url.begin(), url.end()), {}, error));
  EXPECT_NE(error, 0);
  EXPECT_NE(error, platform::kInternetCancelled);
}

// Reads the part of a stalled body that the server sent.
void ReadSentPart(platform::InternetUrl& url, std::size_t sent) {
  // Reads in chunks of at most 2000 bytes until the sent part is consumed. Every wait must report
  // Available.
  std::size_t total = 0;
  while (total < sent) {
    std::size_t available = 0;
    ASSERT_EQ(url.QueryDataAvailable(available, 5s), platform::DataAvailability::Available);
    char buffer[2000];
    std::size_t read = 0;
    ASSERT_TRUE(url.Read(buffer, available < sizeof buffer ? available : sizeof buffer, read));
    total += read;
  }
}

TEST_F(Win32Internet, AStalledBodyIsPendingAndClosesPromptly) {
  int error = 0;
  auto url = Open("/stall/1000", error);
  ASSERT_TRUE(url) << error;
  ReadSentPart(*url, 1000);
  std::size_t available = 0;
  const auto start = Clock::now();
  // With nothing more sent, a 200 ms wait returns Pending within 2 s. Dropping the url must then
  // close within 5 s.
  EXPECT_EQ(url->QueryDataAvailable(available, 200ms), platform::DataAvailability::Pending);
  EXPECT_LT(Clock::now() - start, 2s);
  url.reset();
  EXPECT_LT(Clock::now() - start, 5s);
}

TEST_F(Win32Internet, AStalledBodyFailsAfterTheStallTimeOut) {
  platform::InternetTimeouts limits = saved_;
  // A 2 s stall limit ends a 20 s wait with Failed, well before the wait itself would end.
  limits.stall = 2s;
  platform::SetInternetTimeouts(limits);
  int error = 0;
  auto url = Open("/stall/1000", error);
  ASSERT_TRUE(url) << error;
  ReadSentPart(*url, 1000);
  std::size_t available = 0;
  const auto start = Clock::now();
  EXPECT_EQ(url->QueryDataAvailable(available, 20s), platform::DataAvailability::Failed);
  EXPECT_LT(Clock::now() - start, 10s);
}

}  // namespace
