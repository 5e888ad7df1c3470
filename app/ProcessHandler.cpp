/*
 * Carries out each launcher operation by creating a service object for that one call, releasing it
 * on return through Owned, and keeping only the results in member strings. Communicate fills the
 * hash, version and URL that IsUpdateAvailable, DownloadInstaller and CheckHash then use. The
 * download task and the polling thread share the progress record, lastProgress and
 * downloadFinished. The first two are guarded by progressLock, which is always taken before the
 * record's own lock.
 */
#include "app/ProcessHandler.h"

#include <chrono>
#include <exception>
#include <filesystem>
#include <thread>
#include <vector>

#include "app/Log.h"
#include "comm/Base64.h"
#include "comm/COMM.h"
#include "download/FileDownloader.h"
#include "download/HashChecker.h"
#include "download/ProgressIndicator.h"
#include "system/CPLSystem.h"
#include "system/IInstallationChecker.h"
#include "system/strutils.h"

namespace {

constexpr const char* kTag = "ProcessHandler";
// The installation check and the version read each wait this long first.
constexpr std::chrono::seconds kCheckPause{3};

// Service objects end their life through Release.
struct ReleaseDeleter {
  template <typename Service>
  void operator()(Service* service) const {
    service->Release();
  }
};
template <typename Service>
using Owned = std::unique_ptr<Service, ReleaseDeleter>;

}  // namespace

void ProcessHandler::Release() { delete this; }

// The launcher calls this once at start-up. The strings are cleared before the lock, as only the
// progress fields are shared with another thread.
void ProcessHandler::Initialize() {
  installerPath.clear();
  zentrivoPath.clear();
  installerHash.clear();
  latestVersion.clear();
  downloadUrl.clear();
  downloadFolder.clear();
  installerFileName.clear();
  std::lock_guard<std::mutex> guard(progressLock);
  progress.reset();  // only this handler's hold; the process's record is left alone
  lastProgress = 0;
  downloadFinished = false;
}

bool ProcessHandler::CheckInstallation() {
  const Owned<IInstallationChecker> checker(CreateInstallationChecker());
  // zentrivoPath is handed to CheckBinary and is the path LaunchZentrivo later starts.
  std::this_thread::sleep_for(kCheckPause);
  return checker->CheckBinary(zentrivoPath);
}

bool ProcessHandler::IsUpdateAvailable() {
  // The server's answer is refreshed first; a failed request or an empty version means no update,
  // without spending the pause.
  if (!Communicate() || latestVersion.empty()) return false;
  const Owned<IInstallationChecker> checker(CreateInstallationChecker());
  std::this_thread::sleep_for(kCheckPause);
  std::string installedVersion;
  if (!checker->GetVersionUptoPatch(installedVersion)) return false;
  // An exact comparison of the texts: any difference offers the update.
  return installedVersion != latestVersion;
}

bool ProcessHandler::Communicate() {
  const Owned<COMM> comm(new COMM());
  LauncherInfo info;
  const bool answered = comm->RequestLauncherInfo(info);
  if (!answered) {
    ZLOG("ProcessHandler::Communicate", kTag, 4, "Failed to communicate with the server");
  }
  // The fields take whatever info holds even when the server did not answer, so a failed call
  // replaces the earlier answer.
  installerHash = info.hash;
  latestVersion = info.version;
  downloadUrl = info.url;
  return answered;
}

void ProcessHandler::ResetDownloadState() { downloadFinished = false; }

bool ProcessHandler::DownloadInstaller() {
  const Owned<IFileDownloader> downloader(new FileDownloader());
  // The record is attached before the guard exists, so the guard's retire always follows an
  // attach.
  _AttachProgress();
  // However the download ends, even by an exception, the poller learns that it ended.
  struct Finish {
    ProcessHandler& handler;
    ~Finish() {
      // The flag is raised first; the retire then keeps the final percent in lastProgress, so
      // GetDownloadProgress still answers once the record is gone.
      handler.downloadFinished = true;
      handler._RetireProgress();
    }
  } finish{*this};
  const bool downloaded = downloader->ZentrivoDownload(downloadUrl, downloadFolder, installerFileName);
  if (!downloaded) ZLOG("ProcessHandler::DownloadInstaller", kTag, 4, "Failed to download");
  return downloaded;
}

bool ProcessHandler::CheckHash() {
  const std::string archive = _ArchivePath();
  // The announced digest arrives as Base64, and HashChecker compares its decoded bytes with the
  // archive's, the length narrowed to 32 bits.
  const std::vector<unsigned char> expected = Base64Decode(installerHash);
  try {
    const bool valid = HashChecker::ValidateHash(archive.c_str(), expected.data(),
                                                 static_cast<std::int32_t>(expected.size()));
    if (!valid) {
      ZLOG("ProcessHandler::CheckHash", kTag, 4, "Hash is invalid");
      // A removal that fails throws a filesystem error, caught below; the result stays false.
      std::filesystem::remove(archive);
    }
    return valid;
  } catch (const std::exception& e) {
    ZLOG("ProcessHandler::CheckHash", kTag, 4, "Unexpected std exception, what: ", e.what());
    return false;
  }
}

bool ProcessHandler::UnzipInstaller() {
  bool unpacked = false;
  try {
    // A fresh downloader does the unpacking and is released at the end of the try block.
    const Owned<IFileDownloader> downloader(new FileDownloader());
    unpacked = downloader->UnzipInstaller(downloadFolder, installerFileName, installerPath);
    if (!unpacked) {
      ZLOG("ProcessHandler::UnzipInstaller", kTag, 4, "Failed to Unzip");
      // Normally gone already; a file that is gone is no error.
      std::filesystem::remove(_ArchivePath());
    }
  } catch (const std::exception& e) {
    ZLOG("ProcessHandler::UnzipInstaller", kTag, 4, "Unexpected std exception, what: ", e.what());
    unpacked = false;
  }
  return unpacked;
}

bool ProcessHandler::LaunchZentrivo() { return _Launch(zentrivoPath); }

bool ProcessHandler::LaunchInstaller() { return _Launch(installerPath); }

int ProcessHandler::GetDownloadProgress() {
  std::lock_guard<std::mutex> guard(progressLock);
  // With a live record its percent is copied into lastProgress; otherwise the kept value answers,
  // 0 after Initialize.
  if (progress) {
    std::lock_guard<std::mutex> indicatorGuard(progress->lock);
    lastProgress = progress->percent;
  }
  return lastProgress;
}

bool ProcessHandler::IsDownloadFinished() { return downloadFinished; }

void ProcessHandler::CancelDownload() {
  std::lock_guard<std::mutex> guard(progressLock);
  // Outside a download there is no record, so the request is dropped, not kept for the next
  // download.
  if (!progress) return;
  std::lock_guard<std::mutex> indicatorGuard(progress->lock);
  progress->cancel = true;
}

void ProcessHandler::_AttachProgress() {
  std::lock_guard<std::mutex> guard(progressLock);
  if (!progress) progress = ProgressIndicator::Acquire();
}

void ProcessHandler::_RetireProgress() {
  std::lock_guard<std::mutex> guard(progressLock);
  if (progress) {
    std::lock_guard<std::mutex> indicatorGuard(progress->lock);
    lastProgress = progress->percent;
  }
  progress.reset();
  ProgressIndicator::Retire();
}

std::string ProcessHandler::_ArchivePath() const { return downloadFolder + "/" + installerFileName; }

bool ProcessHandler::_Launch(const std::string& path) {
  CPL::CPLSystem request;
  request.wait = false;
  request.showCommand = 0;  // SW_HIDE
  request.timeoutSeconds = -1;
  request.exitCode = 0;
  // The path is widened with MBToWide; no parameters are passed and the call does not wait for the
  // process.
  request.path = strutils::MBToWide(path);
  request.parameters.clear();
  return request.ExecuteProcessViaShell();
}
