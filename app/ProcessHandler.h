// The process handler: creates each service object afresh for one call, releases it
// before returning, and keeps only the results.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "app/IProcessHandler.h"

class ProgressIndicator;

class ProcessHandler : public IProcessHandler {
 public:
  ProcessHandler() = default;
  ~ProcessHandler() override = default;

  void Release() override;
  void Initialize() override;
  bool CheckInstallation() override;
  bool IsUpdateAvailable() override;
  bool Communicate() override;
  void ResetDownloadState() override;
  bool DownloadInstaller() override;
  bool CheckHash() override;
  bool UnzipInstaller() override;
  bool LaunchZentrivo() override;
  bool LaunchInstaller() override;
  int GetDownloadProgress() override;
  bool IsDownloadFinished() override;
  void CancelDownload() override;

 private:
  // Takes the process's progress record for the download that starts now.
  void _AttachProgress();
  // Keeps the final percentage and lets the record go, so the next download starts
  // from a fresh one.
  void _RetireProgress();
  std::string _ArchivePath() const;
  static bool _Launch(const std::string& path);

  std::string installerPath;
  std::string zentrivoPath;
  std::string installerHash;
  std::string latestVersion;
  std::string downloadUrl;
  std::string downloadFolder;
  std::string installerFileName;
  // progress and lastProgress are shared between the download task and the polling
  // thread: progressLock guards both, so a reader sees either the live record or none.
  std::mutex progressLock;
  std::shared_ptr<ProgressIndicator> progress;
  int lastProgress = 0;
  std::atomic<bool> downloadFinished{false};
};
