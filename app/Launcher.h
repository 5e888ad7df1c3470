// The application object: owns the process handler and the installation-check thread,
// creates the main window, and answers the requests of the user interface (Start,
// Download or Update, Try again), which arrive as command events.
#pragma once

#include <wx/app.h>
#include <wx/timer.h>

#include <atomic>
#include <memory>
#include <thread>

#include "app/IProcessHandler.h"

class MainDlg;
namespace platform {
class SingleInstance;
}

class Launcher : public wxApp {
 public:
  Launcher();
  // A launcher that answers its requests with the given process handler (it takes
  // ownership) instead of creating one at start-up.
  explicit Launcher(IProcessHandler* handler);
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

  // Download or Update: runs the installer workflow with the request's progress popup.
  void OnDownloadZentrivoImp(wxCommandEvent& event);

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
