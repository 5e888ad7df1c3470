/*
 * Each scripted step records its name, runs the test's action, then succeeds, fails or throws as
 * scripted. A scoped counter tracks how many steps are under way and the highest number seen at
 * once. Polls and cancel requests are counted under the mutex and wake any test waiting on the
 * condition variable.
 */
#include "tests/app/ScriptedProcessHandler.h"

#include <stdexcept>

namespace {

// Counts a step as under way for its whole run, also when it throws.
class UnderWay {
 public:
  UnderWay(std::atomic<int>& running, std::atomic<int>& mostRunning) : running_(running) {
    const int now = ++running_;
    int most = mostRunning.load();
    // Raises the highest count only upward: on failure compare_exchange_weak reloads most, so the
    // loop ends once the stored highest is at least now, whichever thread stored it.
    while (now > most && !mostRunning.compare_exchange_weak(most, now)) {
    }
  }
  ~UnderWay() { --running_; }
  UnderWay(const UnderWay&) = delete;
  UnderWay& operator=(const UnderWay&) = delete;

 private:
  std::atomic<int>& running_;
};

}  // namespace

std::vector<std::string> ScriptedProcessHandler::Calls() const {
  std::lock_guard<std::mutex> guard(lock);
  return calls;
}

bool ScriptedProcessHandler::WaitForCancelRequest(std::chrono::milliseconds limit) {
  return _WaitFor([this] { return cancelRequests > 0; }, limit);
}

bool ScriptedProcessHandler::WaitForPoll(std::chrono::milliseconds limit) {
  return _WaitFor([this] { return polls > 0; }, limit);
}

bool ScriptedProcessHandler::Communicate() { return _Run("Communicate", communicate); }

void ScriptedProcessHandler::ResetDownloadState() {
  _Record("ResetDownloadState");
  downloadFinished = false;
}

bool ScriptedProcessHandler::DownloadInstaller() {
  // However the download ends, the poller learns that it ended, as with the real handler.
  struct Finish {
    std::atomic<bool>& finished;
    ~Finish() { finished = true; }
  } finish{downloadFinished};
  return _Run("DownloadInstaller", download);
}

bool ScriptedProcessHandler::CheckHash() { return _Run("CheckHash", checkHash); }

bool ScriptedProcessHandler::UnzipInstaller() { return _Run("UnzipInstaller", unzip); }

bool ScriptedProcessHandler::LaunchInstaller() { return _Run("LaunchInstaller", launch); }

int ScriptedProcessHandler::GetDownloadProgress() {
  {
    std::lock_guard<std::mutex> guard(lock);
    // Counted under the mutex so that a waiter in _WaitFor cannot test the condition, miss this
    // change and then sleep through the notification.
    ++polls;
  }
  changed.notify_all();
  // Runs after the lock is released, so the action may call members that take the lock, such as
  // CancelDownload, without deadlocking.
  if (onProgressPoll) onProgressPoll();
  return downloadPercent;
}

void ScriptedProcessHandler::CancelDownload() {
  {
    std::lock_guard<std::mutex> guard(lock);
    ++cancelRequests;
  }
  changed.notify_all();
}

bool ScriptedProcessHandler::_Run(const char* name, const Step& step) {
  // Made before the name is recorded, so the step counts as under way during its action and its
  // throw.
  const UnderWay underWay(running, mostRunning);
  _Record(name);
  if (step.whileRunning) step.whileRunning();
  switch (step.outcome) {
    case Outcome::Succeed:
      return true;
    case Outcome::Fail:
      return false;
    case Outcome::Throw:
      break;
  }
  // Reached for Throw and for any value outside the three outcomes.
  throw std::runtime_error(std::string("scripted failure in ") + name);
}

void ScriptedProcessHandler::_Record(const char* name) {
  std::lock_guard<std::mutex> guard(lock);
  calls.emplace_back(name);
}

bool ScriptedProcessHandler::_WaitFor(const std::function<bool()>& condition,
                                      std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> guard(lock);
  return changed.wait_for(guard, limit, condition);
}
