// A process handler whose steps do what a test scripts: succeed, fail or throw, after an
// action of the test that runs while the step is under way (a click on Cancel, a wait).
// It records the steps called and counts those under way, so a test can tell that no
// step outlives the request that started it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app/IProcessHandler.h"

class ScriptedProcessHandler : public IProcessHandler {
 public:
  enum class Outcome { Succeed, Fail, Throw };
  struct Step {
    Outcome outcome = Outcome::Succeed;
    // Runs inside the step, on the step's thread, before its outcome.
    std::function<void()> whileRunning;
  };

  // Set before the request starts.
  Step communicate;
  Step download;
  Step checkHash;
  Step unzip;
  Step launch;
  // The percentage GetDownloadProgress reports.
  int downloadPercent = 0;
  // Runs inside GetDownloadProgress, on the polling thread.
  std::function<void()> onProgressPoll;

  // The steps called, in order: Communicate, ResetDownloadState, DownloadInstaller,
  // CheckHash, UnzipInstaller, LaunchInstaller (polls and cancel requests left out).
  std::vector<std::string> Calls() const;
  int Running() const { return running; }
  int MostRunningAtOnce() const { return mostRunning; }
  int CancelRequests() const { return cancelRequests; }
  int Polls() const { return polls; }
  // Waits until CancelDownload has been called, or the limit has passed.
  bool WaitForCancelRequest(std::chrono::milliseconds limit);
  // Waits until GetDownloadProgress has been called, or the limit has passed.
  bool WaitForPoll(std::chrono::milliseconds limit);

  // The test owns the handler: Release destroys nothing.
  void Release() override {}
  void Initialize() override {}
  bool CheckInstallation() override { return false; }
  bool IsUpdateAvailable() override { return false; }
  bool Communicate() override;
  void ResetDownloadState() override;
  bool DownloadInstaller() override;
  bool CheckHash() override;
  bool UnzipInstaller() override;
  bool LaunchZentrivo() override { return false; }
  bool LaunchInstaller() override;
  int GetDownloadProgress() override;
  bool IsDownloadFinished() override { return downloadFinished; }
  void CancelDownload() override;

 private:
  bool _Run(const char* name, const Step& step);
  void _Record(const char* name);
  bool _WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit);

  mutable std::mutex lock;
  std::condition_variable changed;
  std::vector<std::string> calls;
  std::atomic<int> running{0};
  std::atomic<int> mostRunning{0};
  std::atomic<int> cancelRequests{0};
  std::atomic<int> polls{0};
  std::atomic<bool> downloadFinished{false};
};
