// Downloads the installer archive over the internet client with progress and cancel,
// retrying failed attempts, and unpacks it.
#pragma once

#include <cstdint>
#include <string>

#include "download/IFileDownloader.h"
#include "download/ProgressIndicator.h"

// The outcome of one download attempt.
namespace DownloadStatus {
inline constexpr int kSuccess = 0;
inline constexpr int kEmptyInput = 10;         // the URL or the file path is empty
inline constexpr int kInternetOpenFailed = 11;
inline constexpr int kUrlOpenFailed = 12;
inline constexpr int kStatusQueryFailed = 13;
inline constexpr int kStatusNotOk = 14;        // anything but 200
inline constexpr int kFileCreateFailed = 15;
inline constexpr int kNoData = 16;             // no usable length, or no data available
inline constexpr int kReadFailed = 17;
inline constexpr int kWriteFailed = 18;
inline constexpr int kCancelled = 19;
inline constexpr int kOverrun = 20;            // the body ran past its Content-Length
}  // namespace DownloadStatus

class FileDownloader : public IFileDownloader {
 public:
  FileDownloader() = default;
  ~FileDownloader() override = default;

  void Release() override;
  bool ZentrivoDownload(const std::string& url, std::string& folder,
                        std::string& fileName) override;
  bool UnzipInstaller(const std::string& folder, const std::string& fileName,
                      std::string& installerPath) override;

  // One attempt: fetches url into filePath and returns a DownloadStatus. progress gets
  // every whole percent the moment it grows (never 0, never above 100); stopCheck, when
  // given, is asked about every 100 ms while the percentage stands still. Either one
  // asking to stop ends the attempt with kCancelled. Nothing beyond the announced
  // Content-Length is written: a body that runs past it ends the attempt with kOverrun.
  static int FetchToFile(const std::string& url, const std::string& filePath,
                         const ProgressCallback& progress, const StopCheck& stopCheck = {});

  std::int32_t retryCount = 5;  // download attempts

 private:
  // URLs are ASCII: widened character by character.
  static std::wstring WidenUrl(const std::string& url);
};
