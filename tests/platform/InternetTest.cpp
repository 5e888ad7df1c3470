// The WinINet-shaped internet client against the local HTTP test server.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "platform/internet.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using platform::DataAvailability;

// A library is mapped into this process whose file name starts with the soname (the
// maps name the file the soname links to, as libcurl.so.4.8.0).
bool Mapped(const std::string& soname) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    const std::size_t slash = line.rfind('/');
    if (slash != std::string::npos && line.compare(slash + 1, soname.size(), soname) == 0) {
      return true;
    }
  }
  return false;
}

class InternetTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new testsupport::HttpTestServer(".", 30); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    session_ = platform::InternetSession::Open(L"Zentrivo");
    ASSERT_TRUE(session_);
  }
  void TearDown() override { platform::SetInternetTimeouts(platform::InternetTimeouts{}); }

  std::unique_ptr<platform::InternetUrl> Open(const std::string& path) {
    const std::string url = server_->Url(path);
    int error = 0;
    auto request = platform::InternetUrl::Open(*session_, std::wstring(url.begin(), url.end()), {}, error);
    EXPECT_TRUE(request) << "error " << error;
    return request;
  }

  static testsupport::HttpTestServer* server_;
  std::unique_ptr<platform::InternetSession> session_;
};

testsupport::HttpTestServer* InternetTest::server_ = nullptr;

// First in this file, before any session of the tests below: a program starts without
// libcurl and the libraries it brings, and the first session loads it.
TEST(InternetLibraryTest, TheFirstSessionLoadsLibcurl) {
  ASSERT_FALSE(Mapped("libcurl.so.4")) << "loaded at start";
  const auto session = platform::InternetSession::Open(L"Zentrivo");
  ASSERT_TRUE(session);
  EXPECT_TRUE(Mapped("libcurl.so.4"));
  EXPECT_TRUE(platform::InternetSession::Open(L"Zentrivo")) << "a second session";
}

TEST_F(InternetTest, PullsTheBodyInBoundedPiecesAtTheReadersPace) {
  // A reader that pauses longer than the stall limit is not a stalled server.
  platform::SetInternetTimeouts({2000ms, std::chrono::seconds(1)});
  auto request = Open("/bytes/6000000/setup.zip");
  ASSERT_TRUE(request);
  std::string body;
  std::string piece(1 << 20, '\0');
  bool paused = false;
  for (;;) {
    std::size_t available = 0;
    const DataAvailability state = request->QueryDataAvailable(available, 1000ms);
    if (state == DataAvailability::End) break;
    ASSERT_EQ(state, DataAvailability::Available);
    EXPECT_LE(available, 256u * 1024u);  // never more than one buffer held
    std::size_t read = 0;
    ASSERT_TRUE(request->Read(piece.data(), available, read));
    body.append(piece, 0, read);
    if (!paused && body.size() > 1000000) {
      std::this_thread::sleep_for(2500ms);
      paused = true;
    }
  }
  EXPECT_EQ(body, testsupport::GeneratedBytes(6000000));
}

TEST_F(InternetTest, AnswersStatusAndLengthQueriesLikeTheBufferAllows) {
  auto request = Open("/body/1234/10/setup.zip");
  ASSERT_TRUE(request);
  std::wstring value;
  int error = 0;
  EXPECT_TRUE(request->Query(platform::HttpQuery::StatusCode, 8, value, error));
  EXPECT_EQ(value, L"200");
  EXPECT_TRUE(request->Query(platform::HttpQuery::ContentLength, 32, value, error));
  EXPECT_EQ(value, L"1234");
  EXPECT_FALSE(request->Query(platform::HttpQuery::ContentLength, 8, value, error));
  EXPECT_EQ(error, platform::kInternetNoBuffer);

  auto chunked = Open("/chunked/100/setup.zip");
  ASSERT_TRUE(chunked);
  EXPECT_FALSE(chunked->Query(platform::HttpQuery::ContentLength, 32, value, error));
  EXPECT_EQ(error, platform::kInternetNoHeader);

  EXPECT_FALSE(platform::DeleteUrlCacheEntry(L"http://127.0.0.1/x", error));
  EXPECT_EQ(error, 2);
}

TEST_F(InternetTest, AWaitForDataComesBackWhileTheServerIsQuiet) {
  platform::SetInternetTimeouts({2000ms, std::chrono::seconds(2)});
  auto request = Open("/stall/100000/setup.zip");
  ASSERT_TRUE(request);
  std::size_t available = 0;
  for (int i = 0; i < 3; ++i) {
    const auto start = Clock::now();
    EXPECT_EQ(request->QueryDataAvailable(available, 100ms), DataAvailability::Pending);
    EXPECT_LT(Clock::now() - start, 500ms);
  }
  // The connection is kept until the stall limit gives up on it.
  DataAvailability state = DataAvailability::Pending;
  const auto start = Clock::now();
  while (state == DataAvailability::Pending && Clock::now() - start < 10s) {
    state = request->QueryDataAvailable(available, 100ms);
  }
  EXPECT_EQ(state, DataAvailability::Failed);
}

TEST_F(InternetTest, OpeningGivesUpWhenTheCallerAborts) {
  const std::string url = server_->Url("/silent/setup.zip");
  const auto start = Clock::now();
  int error = 0;
  auto request = platform::InternetUrl::Open(*session_, std::wstring(url.begin(), url.end()),
                                             [&] { return Clock::now() - start > 300ms; }, error);
  EXPECT_FALSE(request);
  EXPECT_EQ(error, platform::kInternetCancelled);
  EXPECT_LT(Clock::now() - start, 1s);
}

TEST_F(InternetTest, TheHeadersHaveOneTimeLimitWhateverComesBeforeThem) {
  // The stall limit is far away: only the limit of the headers can end these waits.
  platform::SetInternetTimeouts({2000ms, std::chrono::seconds(10), 1500ms});
  // A few interim replies within the limit: the final answer is read as usual.
  auto request = Open("/interim/3/100/setup.zip");
  ASSERT_TRUE(request);
  std::wstring status;
  int error = 0;
  EXPECT_TRUE(request->Query(platform::HttpQuery::StatusCode, 8, status, error));
  EXPECT_EQ(status, L"200");
  std::string body(2000, '\0');
  std::size_t read = 0;
  std::size_t total = 0;
  while (request->Read(body.data() + total, body.size() - total, read) && read > 0) total += read;
  body.resize(total);
  EXPECT_EQ(body, testsupport::GeneratedBytes(1000));

  const std::string endless = "/interim/1000000/300/setup.zip";
  // Three redirects, each after a second of interim replies: every hop alone is quick.
  const std::string hops =
      "/interim/4/300/redirect/interim/4/300/redirect/interim/4/300/bytes/1000/setup.zip";
  for (const std::string& path : {endless, hops}) {
    SCOPED_TRACE(path);
    const std::string url = server_->Url(path);
    const auto start = Clock::now();
    auto late = platform::InternetUrl::Open(*session_, std::wstring(url.begin(), url.end()), {}, error);
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    EXPECT_FALSE(late);
    EXPECT_EQ(error, CURLE_OPERATION_TIMEDOUT);
    EXPECT_GE(waited.count(), 1400);
    EXPECT_LT(waited.count(), 3000);
  }
}

}  // namespace
