// The installer workflow of Download and Update: refresh the server's answer, download
// the archive, check its digest, unpack it and start the installer. The long steps run as
// tasks, one at a time, while the user-interface thread polls them through the progress
// popup; the popup's Cancel ends the request early.
#pragma once

#include <wx/string.h>

#include <future>

class IProcessHandler;
class ProgressPopup;
struct ActionResult;

class InstallerWorkflow {
 public:
  InstallerWorkflow(IProcessHandler& handler, ProgressPopup& progressPopup);

  // Runs the request on the user-interface thread and writes its outcome into result.
  // Returns only when the step task it started last has ended. An exception a step raises
  // leaves here, with result as it was written up to then.
  void Run(ActionResult& result);

 private:
  enum class StepEnd { Succeeded, Failed, Cancelled };

  // Runs a step after the download as a task, waited for in one-second slices.
  StepEnd _RunStep(bool (IProcessHandler::*operation)(), int value, const wxString& text);
  // Polls the download task, feeding the popup; false when the user cancelled.
  bool _PollDownload(std::future<bool>& task, int& value);
  // Stops the download task, keeping the window serviced until it has ended.
  void _StopDownload(std::future<bool>& task, int value);

  IProcessHandler& processHandler;
  ProgressPopup& popup;
};
