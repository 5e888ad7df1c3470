/*
 * Runs the installer download and its extraction. The download method finds the user's Downloads
 * folder, recreates an owner-only temporary folder under it, and calls FetchToFile up to
 * retryCount times, clearing the URL's cache entry before each attempt and deleting the partial
 * file after each failure; a cancel ends the retries. Progress and stop requests reach the
 * downloader through two callbacks that share one ProgressIndicator. UnzipInstaller takes that
 * folder and file name, extracts into the same folder, picks the installer among the extracted
 * files and deletes the archive.
 */
#include "download/FileDownloader.h"

#include <exception>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/Log.h"
#include "download/Unzip.h"
#include "platform/file_write.h"
#include "platform/internet.h"
#include "platform/known_folders.h"
#include "system/strutils.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kFunction = "FileDownloader::ZentrivoDownload";
constexpr const char* kTag = "FileDownloader";
constexpr const wchar_t* kTemporaryFolder = L"/Orvanta_Zentrivo_Installer";
// For example, "a.exe" has exactly 5 characters and passes, while "a.z" is refused.
constexpr std::size_t kShortestFileName = 5;

std::string FileNameOf(const std::string& url) {
  const std::size_t slash = url.rfind('/');
  // Without a slash, the whole URL is the name; a URL ending in "/" gives an empty name, which the
  // length check refuses.
  return slash == std::string::npos ? url : url.substr(slash + 1);
}

// Removes what an earlier run left and creates the folder afresh.
bool PrepareFolder(const std::string& folder) {
  try {
    // remove_all throws on failure; the catch below turns a leftover that cannot be removed into a
    // failed download.
    if (fs::exists(folder)) fs::remove_all(folder);
    // Owner-only from the start: nobody else can swap the archive between the hash check
    // and the extraction.
    if (platform::CreatePrivateFolder(strutils::MBToWide(folder)) != 0) {
      ZLOG(kFunction, kTag, 4, "Failed to create temporary directory");
      return false;
    }
    return true;
  } catch (const std::exception& e) {
    ZLOG(kFunction, kTag, 4, "Unexpected std exception, what: ", e.what());
    return false;
  }
}

// A failed attempt's file is never taken for an archive, and the next attempt creates
// it again.
void RemovePartialFile(const std::string& path) {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing, and a missing file is not an
  // error.
  fs::remove(path, ignored);
}

}  // namespace

void FileDownloader::Release() { delete this; }

bool FileDownloader::ZentrivoDownload(const std::string& url, std::string& folder,
                                      std::string& fileName) {
  const std::shared_ptr<ProgressIndicator> indicator = ProgressIndicator::Acquire();
  const ProgressCallback progress = [indicator](std::int32_t percent, bool& stop) {
    indicator->ReportProgress(percent, stop);
  };
  const StopCheck stopCheck = [indicator] { return indicator->IsCancelRequested(); };

  fileName = FileNameOf(url);
  std::wstring downloads;
  if (platform::GetKnownFolderPath(platform::KnownFolder::Downloads, downloads) != 0) {
    ZLOG(kFunction, kTag, 4, "Failed to Find Download Folder");
    return false;
  }
  // folder is written before the checks below, so the caller has it even when the download then
  // fails.
  folder = strutils::WideToMB(downloads + kTemporaryFolder);
  if (!PrepareFolder(folder)) return false;
  if (fileName.size() < kShortestFileName) {
    ZLOG(kFunction, kTag, 4, "Invalid File Name");
    return false;
  }
  const std::string archive = folder + "/" + fileName;

  // A retryCount of 0 or less makes no attempt and returns false.
  for (std::int32_t attempt = 1; attempt <= retryCount; ++attempt) {
    try {
      int error = 0;
      // A failed cache clear is only logged, and the attempt goes ahead.
      if (!platform::DeleteUrlCacheEntry(WidenUrl(url), error)) {
        ZLOG(kFunction, kTag, 4, "Failed to clear the cache on URL, error: 0x", error);
      }
      const int status = FetchToFile(url, archive, progress, stopCheck);
      if (status == DownloadStatus::kSuccess) return true;
      RemovePartialFile(archive);
      ZLOG(kFunction, kTag, 4, "Failed to download Zentrivo, ret: ", status);
      // Only a cancel stops the retries; any other failure tries again until the attempts run out.
      if (status == DownloadStatus::kCancelled) return false;
    } catch (const std::exception& e) {
      ZLOG(kFunction, kTag, 4, "Unexpected std exception, what: ", e.what());
      return false;
    }
  }
  return false;
}

bool FileDownloader::UnzipInstaller(const std::string& folder, const std::string& fileName,
                                    std::string& installerPath) {
  bool found = false;
  try {
    const std::string archive = folder + "/" + fileName;
    std::vector<std::wstring> extracted;
    if (Unzip::ExtractZipFiles(strutils::MBToWide(archive), strutils::MBToWide(folder),
                               extracted)) {
      // The last file whose name ends in ".exe" (exactly so) is the installer.
      const std::wstring suffix = L".exe";
      for (const std::wstring& path : extracted) {
        // The comparison is case-sensitive, so a name ending in ".EXE" is skipped.
        if (path.size() < suffix.size() ||
            path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0) {
          continue;
        }
        // Later matches overwrite earlier ones, which leaves the last in extraction order.
        installerPath = strutils::WideToMB(path);
        found = true;
      }
    }
    // The archive is removed whether or not extraction succeeded; if this throws, found keeps the
    // value it already had.
    fs::remove(archive);
  } catch (const std::exception& e) {
    ZLOG("FileDownloader::UnzipInstaller", kTag, 4, "Unexpected std exception, what: ", e.what());
  }
  return found;
}
