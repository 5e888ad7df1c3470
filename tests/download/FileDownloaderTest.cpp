// The installer download against a real HTTP server on loopback
// (tools/http_test_server.py).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "download/FileDownloader.h"
#include "download/ProgressIndicator.h"
#include "platform/internet.h"
#include "platform/known_folders.h"
#include "system/strutils.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/RootOnly.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestLocations.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TinyProxy.h"
#include "tests/support/WindowsSkip.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testsupport::GeneratedBytes;
using testsupport::HttpTestServer;

const char* const kFailed = "Failed to download Zentrivo, ret: ";

// WinINet stops reading a body at its Content-Length (Windows' own on a keep-alive
// response): bytes past it are never read, and the attempt can end there complete.
// Wine's still passes on bytes past it that came in with the headers, which then fail
// the attempt as elsewhere.
#ifdef _WIN32
constexpr bool kMayStopAtTheLength = true;
#else
constexpr bool kMayStopAtTheLength = false;
#endif

// Counts log lines from the moment it is made.
class LogLines {
 public:
  explicit LogLines(std::string text)
      : text_(std::move(text)), before_(testsupport::CountLinesContaining(testsupport::LogFile(), text_)) {}
  int New() const { return testsupport::CountLinesContaining(testsupport::LogFile(), text_) - before_; }

 private:
  std::string text_;
  int before_;
};

#ifdef _WIN32
// Windows has no redirect for the Downloads folder: it is the Wine prefix's own, so the
// tests of this program take it one at a time (see CMakeLists.txt).
std::string InstallerFolder() {
  std::wstring downloads;
  EXPECT_EQ(platform::GetKnownFolderPath(platform::KnownFolder::Downloads, downloads), 0);
  return strutils::WideToMB(downloads) + "/Orvanta_Zentrivo_Installer";
}
#else
std::string InstallerFolder() {
  return std::string(std::getenv("XDG_DOWNLOAD_DIR")) + "/Orvanta_Zentrivo_Installer";
}
#endif

std::vector<std::string> FolderContents(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

class DownloadTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new HttpTestServer(".", 30); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override { ProgressIndicator::Retire(); }
  void TearDown() override {
    ProgressIndicator::Retire();
    platform::SetInternetTimeouts(platform::InternetTimeouts{});
  }

  static std::string Url(const std::string& path) { return server_->Url(path); }

  // One attempt with every progress report recorded.
  static int Fetch(const std::string& url, const std::string& path, std::vector<int>* reports = nullptr) {
    return FileDownloader::FetchToFile(url, path, [reports](std::int32_t percent, bool& stop) {
      if (reports != nullptr) reports->push_back(percent);
      stop = false;
    });
  }

  static HttpTestServer* server_;
  testsupport::TestLocations locations_;
};

HttpTestServer* DownloadTest::server_ = nullptr;

TEST_F(DownloadTest, FetchesACompleteBodyReportingEachWholePercentOnce) {
  testsupport::TempDir work;
  std::vector<int> reports;
  EXPECT_EQ(Fetch(Url("/bytes/3000000/setup.zip"), work / "setup.zip", &reports), 0);
  EXPECT_EQ(testsupport::ReadFile(work / "setup.zip"), GeneratedBytes(3000000));
  ASSERT_FALSE(reports.empty());
  EXPECT_GT(reports.front(), 0);  // 0 % is never reported
  EXPECT_EQ(reports.back(), 100);
  for (std::size_t i = 1; i < reports.size(); ++i) EXPECT_GT(reports[i], reports[i - 1]);
}

TEST_F(DownloadTest, AttemptStatusesFollowTheServersAnswer) {
  testsupport::TempDir work;
  const struct {
    std::string path;
    int status;
    std::size_t written;  // bytes in the file afterwards, when it exists
    int lastReport;       // the highest percentage reported, 0 for none
  } cases[] = {
      {"/nolen/5000/setup.zip", 16, 0, 0},
      {"/chunked/5000/setup.zip", 16, 0, 0},
      {"/bytes/0/setup.zip", 16, 0, 0},
      {"/status/206/setup.zip", 14, 0, 0},
      {"/status/304/setup.zip", 14, 0, 0},
      {"/status/404/setup.zip", 14, 0, 0},
      {"/status/201/setup.zip", 14, 0, 0},
      {"/body/100000/40000/setup.zip", 0, 40000, 40},  // shorter than announced
      {"/body/40000/40000/setup.zip", 0, 40000, 100},  // exactly as announced
      {"/redirect/bytes/1000/setup.zip", 0, 1000, 100},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.path);
    const std::string file = work / "setup.zip";
    std::filesystem::remove(file);
    std::vector<int> reports;
    EXPECT_EQ(Fetch(Url(item.path), file, &reports), item.status);
    EXPECT_EQ(reports.empty() ? 0 : reports.back(), item.lastReport);
    if (item.written > 0) {
      EXPECT_EQ(testsupport::ReadFile(file), GeneratedBytes(item.written));
    }
  }
}

TEST_F(DownloadTest, AttemptFailsEarlyOnBadInputsAndUnreachableServers) {
  testsupport::TempDir work;
  EXPECT_EQ(Fetch("", work / "a.zip"), 10);
  EXPECT_EQ(Fetch(Url("/bytes/10/a.zip"), ""), 10);
  EXPECT_EQ(Fetch(Url("/bytes/10/a.zip"), work / "no-folder/a.zip"), 15);
  EXPECT_EQ(Fetch("ftp://127.0.0.1/a.zip", work / "a.zip"), 12);
  // A port nobody listens on: the test server's port once it has gone.
  std::string closed;
  {
    HttpTestServer gone;
    closed = gone.Url("/bytes/10/a.zip");
  }
  EXPECT_EQ(Fetch(closed, work / "a.zip"), 12);
}

// Every attempt fails and leaves no file (five of them, each logged with its status).
void ExpectEveryAttemptFails(const std::string& url, int status) {
  const LogLines failures(kFailed);
  const LogLines exact(kFailed + std::to_string(status));
  FileDownloader downloader;
  std::string folder;
  std::string name;
  EXPECT_FALSE(downloader.ZentrivoDownload(url, folder, name));
  EXPECT_EQ(failures.New(), 5);
  EXPECT_EQ(exact.New(), 5);
  EXPECT_TRUE(FolderContents(InstallerFolder()).empty());
}

// Where the reset cannot be seen, the cut archive is still refused by its hash
// (HashChecker.AcceptsTheServedArchiveAndRefusesAnyChange).
TEST_F(DownloadTest, AConnectionResetMidBodyFails) {
  SKIP_ON_WINDOWS("Wine's WinINet ends a reset body as if it were complete: no error to see");
  testsupport::TempDir work;
  EXPECT_EQ(Fetch(Url("/drop/1000000/300000/setup.zip"), work / "setup.zip"), 16);
  ExpectEveryAttemptFails(Url("/drop/1000000/300000/setup.zip"), 16);
}

TEST_F(DownloadTest, HonoursTheProxyOfTheEnvironment) {
  SKIP_ON_WINDOWS("WinINet takes the system's proxy settings, not the environment's");
#ifndef _WIN32
  testsupport::TempDir work;
  // The host does not exist: only the proxy (our server) can answer.
  const testsupport::ScopedEnv proxy("http_proxy", Url(""));
  const testsupport::ScopedEnv noProxy("no_proxy", std::nullopt);
  const testsupport::ScopedEnv noProxyUpper("NO_PROXY", std::nullopt);
  EXPECT_EQ(Fetch("http://zentrivo-downloads.invalid/bytes/2000/setup.zip", work / "setup.zip"), 0);
  EXPECT_EQ(testsupport::ReadFile(work / "setup.zip"), GeneratedBytes(2000));
#endif
}

// The proxy of the policy channel's tests (tinyproxy, asking for credentials) carries
// the download too.
TEST_F(DownloadTest, GoesThroughAnHttpProxyWithCredentials) {
  SKIP_ON_WINDOWS("WinINet takes the system's proxy settings, not the environment's");
#ifndef _WIN32
  testsupport::TempDir work;
  const testsupport::TinyProxy proxy({0, "tunnel-user", "s3cr.et-pw"});
  const testsupport::ScopedEnv proxyEnv("http_proxy", "http://tunnel-user:s3cr%2Eet-pw@" + proxy.Address());
  const testsupport::ScopedEnv all("all_proxy", std::nullopt);
  const testsupport::ScopedEnv noProxy("no_proxy", std::nullopt);
  const testsupport::ScopedEnv noProxyUpper("NO_PROXY", std::nullopt);
  EXPECT_EQ(Fetch(Url("/bytes/2000/setup.zip"), work / "setup.zip"), 0);
  EXPECT_EQ(testsupport::ReadFile(work / "setup.zip"), GeneratedBytes(2000));
  EXPECT_EQ(proxy.Requests("GET " + Url("/bytes/2000/setup.zip")), 1) << proxy.LogText();
#endif
}

TEST_F(DownloadTest, ServersThatGoQuietTimeOut) {
  platform::SetInternetTimeouts({2000ms, std::chrono::seconds(2), 2000ms});
  testsupport::TempDir work;
  const auto start = Clock::now();
  EXPECT_EQ(Fetch(Url("/stall/100000/setup.zip"), work / "setup.zip"), 16);
  EXPECT_EQ(Fetch(Url("/silent/setup.zip"), work / "setup.zip"), 12);
  // Never quiet for long, but the real answer comes too late: interim replies, each
  // hop of the redirects well within the stall limit.
  EXPECT_EQ(Fetch(Url("/interim/3/500/redirect/interim/3/500/redirect/interim/3/500/bytes/1000/setup.zip"),
                  work / "setup.zip"),
            12);
  EXPECT_LT(Clock::now() - start, 20s);
}

// One attempt that stops itself (as a cancel would) once a report passes 100 % or ten
// seconds have gone, so that a downloader writing on past the announced length cannot
// fill the disk here.
struct GuardedAttempt {
  int status = -1;
  int highest = 0;  // the highest percentage reported
  std::string written;
};

GuardedAttempt FetchGuarded(const std::string& url, const std::string& path) {
  GuardedAttempt attempt;
  const auto giveUp = Clock::now() + 10s;
  attempt.status = FileDownloader::FetchToFile(
      url, path,
      [&attempt](std::int32_t percent, bool& stop) {
        attempt.highest = std::max(attempt.highest, static_cast<int>(percent));
        stop = percent > 100;
      },
      [giveUp] { return Clock::now() > giveUp; });
  attempt.written = testsupport::ReadFile(path);
  return attempt;
}

TEST_F(DownloadTest, ABodyThatRunsPastItsLengthEndsTheAttemptBeforeTheExcessIsWritten) {
  testsupport::TempDir work;
  const struct {
    std::string path;
    std::size_t announced;
    std::optional<std::size_t> written;  // when the pieces make it certain
    int highest;
  } cases[] = {
      {"/body/40000/100000/setup.zip", 40000, std::nullopt, -1},
      {"/overrun/1/65536/0/setup.zip", 1, 0, 0},                     // endless, fast
      {"/overrun/300000/65536/0/setup.zip", 300000, std::nullopt, -1},
      {"/overrun/1/1/500/setup.zip", 1, 1, 100},                     // a byte at a time
      {"/overrun/3000/1000/500/setup.zip", 3000, 3000, 100},         // complete, then more
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.path);
    const std::string file = work / "setup.zip";
    std::filesystem::remove(file);
    const auto start = Clock::now();
    const GuardedAttempt attempt = FetchGuarded(Url(item.path), file);
    EXPECT_LT(Clock::now() - start, 8s);
    EXPECT_LE(attempt.highest, 100);
    EXPECT_EQ(attempt.written, GeneratedBytes(attempt.written.size()));
    if (kMayStopAtTheLength && attempt.status == 0) {
      EXPECT_EQ(attempt.highest, 100);
      EXPECT_EQ(attempt.written.size(), item.announced);
      continue;
    }
    EXPECT_EQ(attempt.status, DownloadStatus::kOverrun);
    if (item.highest >= 0) {
      EXPECT_EQ(attempt.highest, item.highest);
    }
    EXPECT_LE(attempt.written.size(), item.announced);
    if (item.written) {
      EXPECT_EQ(attempt.written.size(), *item.written);
    }
  }
}

TEST_F(DownloadTest, DownloadsIntoAFreshInstallerFolder) {
  testsupport::WriteFile(InstallerFolder() + "/old/left-over.zip", "old");
  const LogLines cache("Failed to clear the cache on URL, error: 0x2");
  // The process's record, as the process handler holds it while it polls.
  const std::shared_ptr<ProgressIndicator> progress = ProgressIndicator::Acquire();
  FileDownloader downloader;
  std::string folder;
  std::string name;
  EXPECT_TRUE(downloader.ZentrivoDownload(Url("/bytes/500000/Zentrivo_Setup.zip"), folder, name));
  EXPECT_EQ(folder, InstallerFolder());
  EXPECT_EQ(name, "Zentrivo_Setup.zip");
  EXPECT_EQ(FolderContents(folder), std::vector<std::string>{"Zentrivo_Setup.zip"});
  EXPECT_EQ(testsupport::ReadFile(folder + "/" + name), GeneratedBytes(500000));
  EXPECT_EQ(cache.New(), 1);
  EXPECT_EQ(progress->percent, 100);
}

// The folder is its owner's alone from the moment it exists, whatever the umask and
// whatever an earlier run left: nobody else can swap the archive before it is unpacked.
TEST_F(DownloadTest, TheInstallerFolderIsMadeForItsOwnerAlone) {
  SKIP_ON_WINDOWS(ZENTRIVO_NO_UNIX_MODES);
  testsupport::WriteFile(InstallerFolder() + "/left-over.zip", "old");
  ASSERT_EQ(chmod(InstallerFolder().c_str(), 0777), 0);
  const mode_t oldMask = umask(0);
  FileDownloader downloader;
  std::string folder;
  std::string name;
  const bool downloaded = downloader.ZentrivoDownload(Url("/bytes/1000/Zentrivo_Setup.zip"), folder, name);
  umask(oldMask);
  EXPECT_TRUE(downloaded);
  struct stat info {};
  ASSERT_EQ(stat(InstallerFolder().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0700u);
  EXPECT_EQ(FolderContents(folder), std::vector<std::string>{"Zentrivo_Setup.zip"});
}

// (A reset connection: AConnectionResetMidBodyFails.)
TEST_F(DownloadTest, FailedAttemptsAreRetriedFiveTimesAndLeaveNoFile) {
  const struct {
    std::string path;
    int status;
  } cases[] = {
      {"/status/404/setup.zip", 14},
      {"/body/1000/0/setup.zip", 16},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.path);
    ExpectEveryAttemptFails(Url(item.path), item.status);
  }
}

// Keeps an eye on the progress record while a download runs: the highest percentage
// seen, and a cancel once it passes 100 % or twenty seconds have gone, so that a
// downloader writing on past the announced length cannot fill the disk here.
class ProgressWatch {
 public:
  ProgressWatch() : indicator_(ProgressIndicator::Acquire()), thread_([this] { Watch(); }) {}
  ~ProgressWatch() {
    done_ = true;
    thread_.join();
  }
  int Highest() const { return highest_; }

 private:
  void Watch() {
    const auto giveUp = Clock::now() + 20s;
    while (!done_) {
      {
        std::lock_guard<std::mutex> guard(indicator_->lock);
        highest_ = std::max(highest_.load(), static_cast<int>(indicator_->percent));
        if (highest_ > 100 || Clock::now() > giveUp) indicator_->cancel = true;
      }
      std::this_thread::sleep_for(1ms);
    }
  }

  std::shared_ptr<ProgressIndicator> indicator_;
  std::atomic<bool> done_{false};
  std::atomic<int> highest_{0};
  std::thread thread_;
};

TEST_F(DownloadTest, AnOverrunningBodyFailsEveryAttemptAndLeavesNothing) {
  for (const std::string path : {"/overrun/1/65536/0/setup.zip", "/overrun/1/1/200/setup.zip"}) {
    SCOPED_TRACE(path);
    ProgressIndicator::Retire();
    const LogLines failures(kFailed);
    const LogLines overruns(std::string(kFailed) + "20");
    bool ok = true;
    int highest = 0;
    {
      const ProgressWatch watch;
      FileDownloader downloader;
      std::string folder;
      std::string name;
      ok = downloader.ZentrivoDownload(Url(path), folder, name);
      highest = watch.Highest();
    }
    EXPECT_LE(highest, 100);
    if (kMayStopAtTheLength && ok) {
      // An attempt ended complete at the announced byte; any before it saw the overrun.
      EXPECT_LT(failures.New(), 5);
      EXPECT_EQ(overruns.New(), failures.New());
      EXPECT_EQ(testsupport::ReadFile(InstallerFolder() + "/setup.zip"), GeneratedBytes(1));
      continue;
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(overruns.New(), 5);
    EXPECT_EQ(failures.New(), 5);
    EXPECT_TRUE(FolderContents(InstallerFolder()).empty());
  }
}

TEST_F(DownloadTest, AFullDiskFailsEveryAttemptAndGivesTheSpaceBack) {
  SKIP_ON_WINDOWS("the download goes to the prefix's own Downloads, not to the folder this test mounts over");
  SKIP_UNLESS_ROOT("mounting a small file system needs root");
  const testsupport::SmallDisk disk(std::getenv("XDG_DOWNLOAD_DIR"), "size=1m,mode=0700");
  if (!disk.Mounted()) GTEST_SKIP() << "tmpfs cannot be mounted here: " << disk.Error();
  std::string folder;
  std::string name;
  // An archive that fits is downloaded as anywhere else.
  EXPECT_TRUE(FileDownloader().ZentrivoDownload(Url("/bytes/500000/setup.zip"), folder, name));
  EXPECT_EQ(testsupport::ReadFile(folder + "/" + name), GeneratedBytes(500000));

  const LogLines failures(kFailed);
  const LogLines writeFailures(std::string(kFailed) + "18");
  EXPECT_FALSE(FileDownloader().ZentrivoDownload(Url("/bytes/3000000/setup.zip"), folder, name));
  EXPECT_EQ(writeFailures.New(), 5);
  EXPECT_EQ(failures.New(), 5);
  EXPECT_TRUE(FolderContents(InstallerFolder()).empty());
  EXPECT_EQ(disk.UsedBytes(), 0u);
}

TEST_F(DownloadTest, FileNameRules) {
  const struct {
    std::string url;
    std::string name;
    bool valid;  // passes the name check (the download itself may still fail)
  } cases[] = {
      {Url("/bytes/10/"), "", false},
      {Url("/bytes/10/a.7z"), "a.7z", false},
      {Url("/bytes/10/ab.7z"), "ab.7z", true},
      {"127.0.0.1:1", "127.0.0.1:1", true},  // no "/" at all: the whole URL
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.url);
    const LogLines invalid("Invalid File Name");
    const LogLines failures(kFailed);
    FileDownloader downloader;
    std::string folder;
    std::string name = "stale";
    const bool ok = downloader.ZentrivoDownload(item.url, folder, name);
    EXPECT_EQ(name, item.name);
    EXPECT_EQ(folder, InstallerFolder());
    EXPECT_EQ(invalid.New(), item.valid ? 0 : 1);
    if (!item.valid) {
      EXPECT_EQ(failures.New(), 0);
    }
    EXPECT_EQ(ok, item.name == "ab.7z");
  }
}

// Starts a download on a worker, asks for a cancel after `after`, and tells how long the
// downloader took to give up.
struct CancelOutcome {
  bool result = true;
  std::chrono::milliseconds reaction{};
  int cancelledLines = 0;
  int failedLines = 0;
  int lastPercent = 0;  // the last percentage the downloader reported
  std::vector<std::string> leftInFolder;
};

CancelOutcome DownloadAndCancel(const std::string& url, std::chrono::milliseconds after) {
  const LogLines cancelled(std::string(kFailed) + "19");
  const LogLines failures(kFailed);
  const std::shared_ptr<ProgressIndicator> indicator = ProgressIndicator::Acquire();
  std::string folder;
  std::string name;
  auto task = std::async(std::launch::async, [&] {
    FileDownloader downloader;
    return downloader.ZentrivoDownload(url, folder, name);
  });
  std::this_thread::sleep_for(after);
  CancelOutcome outcome;
  const auto asked = Clock::now();
  {
    std::lock_guard<std::mutex> guard(indicator->lock);
    indicator->cancel = true;
  }
  if (task.wait_for(10s) != std::future_status::ready) {
    ADD_FAILURE() << "the download did not stop";
    return outcome;
  }
  outcome.reaction = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked);
  outcome.result = task.get();
  outcome.cancelledLines = cancelled.New();
  outcome.failedLines = failures.New();
  outcome.leftInFolder = FolderContents(InstallerFolder());
  std::lock_guard<std::mutex> guard(indicator->lock);
  outcome.lastPercent = indicator->percent;
  return outcome;
}

TEST_F(DownloadTest, CancelTakesEffectAtOnceWhateverTheServerDoes) {
  const struct {
    std::string path;
    std::chrono::milliseconds after;
  } cases[] = {
      {"/slow/1000000000/setup.zip", 2500ms},          // a byte a second: no percent ever
      {"/stall/1000000000/setup.zip", 1000ms},         // headers, then nothing
      {"/silent/setup.zip", 1000ms},                   // not even headers
      {"/paced/20000000/100000/20/setup.zip", 800ms},  // a steady transfer
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.path);
    ProgressIndicator::Retire();
    const CancelOutcome outcome = DownloadAndCancel(Url(item.path), item.after);
    EXPECT_FALSE(outcome.result);
    EXPECT_LT(outcome.reaction, 250ms);
    std::printf("cancel of %s honoured after %lld ms\n", item.path.c_str(),
                static_cast<long long>(outcome.reaction.count()));
    EXPECT_EQ(outcome.cancelledLines, 1);
    EXPECT_EQ(outcome.failedLines, 1);  // no further attempt
    EXPECT_EQ(outcome.leftInFolder, std::vector<std::string>{});
  }
}

// A byte a second past a one-byte length: each attempt holds at 100 % until the next
// byte fails it, and a cancel meanwhile still ends the whole download at once.
TEST_F(DownloadTest, ACancelIsHonouredWhileAnOverrunningServerTrickles) {
  const LogLines overruns(std::string(kFailed) + "20");
  const CancelOutcome outcome = DownloadAndCancel(Url("/overrun/1/1/1000/setup.zip"), 2500ms);
  if (kMayStopAtTheLength && outcome.result) {
    // The attempt ended complete at the announced byte, long before the cancel.
    EXPECT_EQ(outcome.failedLines, 0);
    EXPECT_EQ(outcome.lastPercent, 100);
    EXPECT_EQ(outcome.leftInFolder, std::vector<std::string>{"setup.zip"});
    return;
  }
  EXPECT_FALSE(outcome.result);
  EXPECT_LT(outcome.reaction, 250ms);
  EXPECT_EQ(outcome.cancelledLines, 1);
  EXPECT_GE(overruns.New(), 1);
  EXPECT_EQ(outcome.failedLines, overruns.New() + 1);
  EXPECT_EQ(outcome.lastPercent, 100);
  EXPECT_EQ(outcome.leftInFolder, std::vector<std::string>{});
}

}  // namespace
