// The application object: owns the process handler and the installation-check thread,
// creates the main window, and answers the requests of the user interface (Start,
// Download or Update, Try again), which arrive as command events.
#pragma once

#include <wx/app.h>

#include <atomic>
#include <memory>
#include <thread>

#include "app/IProcessHandler.h"

class MainDlg;

class Launcher : public wxApp {
 public:
  Launcher() = default;
  // A launcher that answers its requests with the given process handler (it takes
  // ownership) instead of creating one at start-up.
  explicit Launcher(IProcessHandler* handler);
  ~Launcher() override;

  bool OnInit() override;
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

  void StartInstallationCheck();
  void RunInstallationCheck();
  void QueueToMainDlg(wxEventType type);

  // Download or Update: runs the installer workflow with the request's progress popup.
  void OnDownloadZentrivoImp(wxCommandEvent& event);

  std::unique_ptr<IProcessHandler, ProcessHandlerRelease> processHandler;
  MainDlg* mainDlg = nullptr;
  std::thread checkThread;
  std::atomic<bool> checkRunning{false};

  wxDECLARE_EVENT_TABLE();
};
