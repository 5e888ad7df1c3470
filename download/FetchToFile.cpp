// One download attempt: the body of the URL streamed into a file, piece by piece.
#include <chrono>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "download/FileDownloader.h"
#include "platform/file_write.h"
#include "platform/internet.h"
#include "system/strutils.h"

namespace {

using Clock = std::chrono::steady_clock;
// How long a wait for data lasts before the stop check is asked again.
constexpr std::chrono::milliseconds kStopCheckInterval{100};
// The stop check is asked no sooner than this after the last time (a little less than
// the wait, so that every wait that runs out is followed by a check).
constexpr std::chrono::milliseconds kStopCheckSpacing{90};
constexpr std::int64_t kFullPercent = 100;

// Asks the stop check about every 100 ms, so the lock behind it stays quiet.
class StopPoll {
 public:
  explicit StopPoll(const StopCheck& check) : check_(check) {}

  bool StopRequested() {
    if (Clock::now() - last_ < kStopCheckSpacing) return false;
    Restart();
    return check_ && check_();
  }
  // The flag was just read with a progress report.
  void Restart() { last_ = Clock::now(); }

 private:
  const StopCheck& check_;
  Clock::time_point last_ = Clock::now();
};

std::string NarrowDigits(const std::wstring& text) {
  std::string narrow;
  for (const wchar_t c : text) narrow += c < 0x80 ? static_cast<char>(c) : '?';
  return narrow;
}

// Waits for the next piece, asking the stop check while nothing arrives.
platform::DataAvailability WaitForData(platform::InternetUrl& request, std::size_t& available,
                                       StopPoll& stop, bool& stopped) {
  stopped = false;
  for (;;) {
    const platform::DataAvailability state =
        request.QueryDataAvailable(available, kStopCheckInterval);
    if (state != platform::DataAvailability::Pending) return state;
    if (stop.StopRequested()) {
      stopped = true;
      return state;
    }
  }
}

int Transfer(platform::InternetUrl& request, platform::WritableFile& file,
             std::int64_t contentLength, const ProgressCallback& progress, StopPoll& stop) {
  std::size_t available = 0;
  bool stopped = false;
  platform::DataAvailability state = WaitForData(request, available, stop, stopped);
  if (stopped) return DownloadStatus::kCancelled;
  if (state != platform::DataAvailability::Available) return DownloadStatus::kNoData;

  std::vector<char> piece;
  std::int64_t written = 0;
  std::int64_t lastPercent = 0;
  for (;;) {
    piece.resize(available);
    std::size_t read = 0;
    if (!request.Read(piece.data(), piece.size(), read)) return DownloadStatus::kReadFailed;
    // A body longer than announced is not the archive announced, and one without end
    // would fill the disk: the attempt ends before any byte past the length is written.
    if (static_cast<std::int64_t>(read) > contentLength - written) return DownloadStatus::kOverrun;
    if (file.Write(piece.data(), read) != 0) return DownloadStatus::kWriteFailed;
    written += static_cast<std::int64_t>(read);
    // Never above 100 (written stays within the length): a higher value closes the
    // progress popup and its Cancel button with it.
    const std::int64_t percent = std::min<std::int64_t>(written * 100 / contentLength, kFullPercent);
    if (percent > lastPercent) {
      lastPercent = percent;
      if (progress) {
        stop.Restart();  // the report hands out the stop flag as well
        bool stopRequested = false;
        progress(static_cast<std::int32_t>(percent), stopRequested);
        if (stopRequested) return DownloadStatus::kCancelled;
      }
    } else if (stop.StopRequested()) {
      return DownloadStatus::kCancelled;
    }
    state = WaitForData(request, available, stop, stopped);
    if (stopped) return DownloadStatus::kCancelled;
    if (state == platform::DataAvailability::Failed) return DownloadStatus::kNoData;
    if (state == platform::DataAvailability::End) return DownloadStatus::kSuccess;
  }
}

}  // namespace

std::wstring FileDownloader::WidenUrl(const std::string& url) {
  std::wstring wide;
  for (const char c : url) wide += static_cast<wchar_t>(static_cast<unsigned char>(c));
  return wide;
}

int FileDownloader::FetchToFile(const std::string& url, const std::string& filePath,
                                const ProgressCallback& progress, const StopCheck& stopCheck) {
  const std::wstring wideUrl = WidenUrl(url);
  const std::wstring widePath = strutils::MBToWide(filePath);
  if (wideUrl.empty() || widePath.empty()) return DownloadStatus::kEmptyInput;

  const std::unique_ptr<platform::InternetSession> session =
      platform::InternetSession::Open(L"Zentrivo");
  if (!session) return DownloadStatus::kInternetOpenFailed;
  StopPoll stop(stopCheck);
  int error = 0;
  const std::unique_ptr<platform::InternetUrl> request = platform::InternetUrl::Open(
      *session, wideUrl, [&stop] { return stop.StopRequested(); }, error);
  if (!request) {
    return error == platform::kInternetCancelled ? DownloadStatus::kCancelled
                                                 : DownloadStatus::kUrlOpenFailed;
  }

  std::wstring text;
  if (!request->Query(platform::HttpQuery::StatusCode, 8, text, error)) {
    return DownloadStatus::kStatusQueryFailed;
  }
  if (std::wcstol(text.c_str(), nullptr, 10) != 200) return DownloadStatus::kStatusNotOk;

  platform::WritableFile file;
  if (file.Create(widePath) != 0) return DownloadStatus::kFileCreateFailed;
  if (!request->Query(platform::HttpQuery::ContentLength, 32, text, error)) {
    return DownloadStatus::kNoData;
  }
  // Read as a 64-bit number so that archives beyond 2 GiB keep a true percentage.
  const std::int64_t contentLength = std::strtoll(NarrowDigits(text).c_str(), nullptr, 10);
  if (contentLength <= 0) return DownloadStatus::kNoData;
  const int status = Transfer(*request, file, contentLength, progress, stop);
  // A write the system had only buffered can still fail at the close.
  if (status == DownloadStatus::kSuccess && file.Close() != 0) return DownloadStatus::kWriteFailed;
  return status;
}
