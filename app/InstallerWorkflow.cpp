#include "app/InstallerWorkflow.h"

#include <algorithm>
#include <chrono>

#include "app/ActionResult.h"
#include "app/IProcessHandler.h"
#include "app/ResultCode.h"
#include "ui/popups/ProgressPopup.h"

namespace {

const wxString kDownloading = "Downloading Zentrivo Installer...";
const wxString kValidating = "Validating Zip File...";
const wxString kDecompressing = "decompressing the zip file...";
const wxString kLaunching = "Launching Installer...";
// One above the popup's maximum: closes it.
constexpr int kClosePopup = 101;
// The popup's maximum: a download percentage is never shown above it.
constexpr int kFullProgress = 100;
// The steps after the download are waited for in slices of this length.
constexpr std::chrono::seconds kSlice{1};
// Each pass of the download poll waits this long on the task: a click on Cancel is
// still handled at once, without the poll spending a whole core.
constexpr std::chrono::milliseconds kPollPace{25};

bool IsDone(std::future<bool>& task, std::chrono::milliseconds wait) {
  return task.wait_for(wait) == std::future_status::ready;
}

// Waits for the task in slices. Nothing services the window between them, so only a
// cancel that the popup saw at its last SetProgress stops them early; a click on Cancel
// made meanwhile waits in the queue until the next SetProgress.
void WaitInSlices(std::future<bool>& task, const ProgressPopup& popup) {
  while (!IsDone(task, kSlice) && !popup.IsCancelled()) {
  }
}

void Fail(ActionResult& result, ProgressPopup& popup, ResultCode code, bool showDownloadLink) {
  popup.SetProgress(kClosePopup, wxEmptyString);
  result.code = code;
  result.showDownloadLink = showDownloadLink;
  result.ok = false;
}

}  // namespace

InstallerWorkflow::InstallerWorkflow(IProcessHandler& handler, ProgressPopup& progressPopup)
    : processHandler(handler), popup(progressPopup) {}

void InstallerWorkflow::Run(ActionResult& result) {
  if (!processHandler.Communicate()) {
    // The popup stays; the panel closes it.
    result.code = CommunicationFailed;
    result.showDownloadLink = true;
    result.ok = false;
    return;
  }

  processHandler.ResetDownloadState();
  std::future<bool> task =
      std::async(std::launch::async, [this] { return processHandler.DownloadInstaller(); });
  int value = 0;
  if (!_PollDownload(task, value)) {
    _StopDownload(task, value);
    result.ok = true;
    return;
  }
  if (!task.get()) return Fail(result, popup, DownloadFailed, true);

  const StepEnd validated = _RunStep(&IProcessHandler::CheckHash, value, kValidating);
  if (validated == StepEnd::Cancelled) {
    result.ok = true;
    return;
  }
  if (validated == StepEnd::Failed) return Fail(result, popup, InvalidDownloadedFile, true);

  const StepEnd unpacked = _RunStep(&IProcessHandler::UnzipInstaller, value, kDecompressing);
  if (unpacked == StepEnd::Cancelled) {
    result.ok = true;
    return;
  }
  if (unpacked == StepEnd::Failed) return Fail(result, popup, UnzipFailed, false);

  // The installer is started whatever the user does meanwhile: a cancel only ends the
  // slices early, and the result is taken in any case.
  popup.SetProgress(value, kLaunching);
  task = std::async(std::launch::async, [this] { return processHandler.LaunchInstaller(); });
  WaitInSlices(task, popup);
  if (!task.get()) return Fail(result, popup, InstallerLaunchFailed, false);
  popup.SetProgress(kClosePopup, wxEmptyString);
  result.ok = true;
}

InstallerWorkflow::StepEnd InstallerWorkflow::_RunStep(bool (IProcessHandler::*operation)(),
                                                       int value, const wxString& text) {
  popup.SetProgress(value, text);
  std::future<bool> task =
      std::async(std::launch::async, [this, operation] { return (processHandler.*operation)(); });
  WaitInSlices(task, popup);
  // After a cancel the task still runs to its end: letting go of it waits.
  if (popup.IsCancelled()) return StepEnd::Cancelled;
  return task.get() ? StepEnd::Succeeded : StepEnd::Failed;
}

bool InstallerWorkflow::_PollDownload(std::future<bool>& task, int& value) {
  while (!processHandler.IsDownloadFinished()) {
    if (popup.IsCancelled()) return false;
    // Above the maximum the popup would close and take Cancel with it.
    value = std::min(processHandler.GetDownloadProgress(), kFullProgress);
    // Here the toolkit handles the clicks and repaints of the whole window.
    popup.SetProgress(value, kDownloading);
    IsDone(task, kPollPace);
  }
  return !popup.IsCancelled();
}

void InstallerWorkflow::_StopDownload(std::future<bool>& task, int value) {
  // The downloader honours the request within a quarter of a second, whatever the server
  // does. Meanwhile the window stays serviced; asking again on every pass also reaches a
  // download task that had not yet taken its progress record at the first request.
  do {
    processHandler.CancelDownload();
    popup.SetProgress(value, kDownloading);
  } while (!IsDone(task, kPollPace));
}
