// The application object: owns the process handler and the installation-check thread,
// creates the main window, and answers the requests of the user interface (Start,
// Download or Update, Try again), which arrive as command events.
#pragma once

#include <wx/app.h>
#include <wx/timer.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

#include "app/IProcessHandler.h"
#include "platform/single_instance.h"

class MainDlg;
class ProgressPopup;

class Launcher : public wxApp {
 public:
  Launcher() = default;
  ~Launcher() override;

  bool OnInit() override;
  // Ends at once, with 0, when another launcher of this user was found running.
  int OnRun() override;
  int OnExit() override;

 private:
  struct ProcessHandlerRelease {
    void operator()(IProcessHandler* handler) const { handler->Release(); }
  };

  // Log-off and shutdown: nothing to do, and never a veto.
  void OnQueryEndSession(wxCloseEvent& event);
  void OnEndSession(wxCloseEvent& event);
  void OnStartZentrivo(wxCommandEvent& event);
  void OnDownloadZentrivo(wxCommandEvent& event);
  void OnRetryCheck(wxCommandEvent& event);
  void OnMainDlgClose(wxCloseEvent& event);

  // False when another launcher of this user runs; it was asked to come to the front.
  bool BecomeTheOnlyLauncher();
  // Later starts bring this launcher's windows to the front.
  void ListenForLaterStarts();
  void OnComeForwardTimer(wxTimerEvent& event);
  void BringWindowsToFront();

  void StartInstallationCheck();
  void RunInstallationCheck();
  void QueueToMainDlg(wxEventType type);

  // The installer workflow (InstallerWorkflow.cpp).
  enum class StepEnd { Succeeded, Failed, Cancelled };
  void OnDownloadZentrivoImp(wxCommandEvent& event);
  // Runs a step after the download as a task, waited for in one-second slices.
  StepEnd _RunStep(bool (IProcessHandler::*operation)(), ProgressPopup& popup, int value,
                   const wxString& text);
  // Polls the download task, feeding the popup; false when the user cancelled.
  bool _PollDownload(std::future<bool>& task, ProgressPopup& popup, int& value);
  // Stops the download task, keeping the window serviced until it has ended.
  void _StopDownload(std::future<bool>& task, ProgressPopup& popup, int value);

  std::unique_ptr<platform::SingleInstance> singleInstance;
  bool otherLauncherRuns = false;
  std::atomic<bool> comeForwardRequested{false};
  wxTimer comeForwardTimer;
  std::unique_ptr<IProcessHandler, ProcessHandlerRelease> processHandler;
  MainDlg* mainDlg = nullptr;
  std::thread checkThread;
  std::atomic<bool> checkRunning{false};

  wxDECLARE_EVENT_TABLE();
};
