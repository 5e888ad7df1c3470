#include "app/Launcher.h"

#include <wx/image.h>
#include <wx/toplevel.h>

#include <chrono>
#include <exception>

#include "app/ActionResult.h"
#include "app/InstallerWorkflow.h"
#include "app/LauncherEvents.h"
#include "app/Log.h"
#include "app/ResultCode.h"
#include "platform/private_font.h"
#include "platform/resources.h"
#include "platform/single_instance.h"
#include "ui/look/ResourceIds.h"
#include "ui/windows/MainDlg.h"

namespace {

// Names the lock and the socket of the one launcher of a user.
const char* const kInstanceName = "zentrivo-launcher";
// How long a later start waits for the running launcher to take its request.
constexpr std::chrono::milliseconds kForwardLimit{3000};
// How often the launcher looks for such requests.
constexpr int kComeForwardPollMs = 200;

// The private registration of the brand font; 0 when there is none.
platform::FontResourceHandle fontHandle = 0;

void RegisterBrandFont() {
  platform::ResourceBytes font;
  if (!platform::FindResource(platform::kResourceTypeBinary, kResourceBrandFont, font)) return;
  fontHandle = platform::AddFontMemResource(font.data, font.size, nullptr);
}

}  // namespace

// The session events come first, so that the toolkit's own handling of them (closing the
// windows, or a veto) never runs.
wxBEGIN_EVENT_TABLE(Launcher, wxApp)
  EVT_QUERY_END_SESSION(Launcher::OnQueryEndSession)
  EVT_END_SESSION(Launcher::OnEndSession)
  EVT_COMMAND(wxID_ANY, EVT_START_ZENTRIVO, Launcher::OnStartZentrivo)
  EVT_COMMAND(wxID_ANY, EVT_DOWNLOAD_ZENTRIVO, Launcher::OnDownloadZentrivo)
  EVT_COMMAND(wxID_ANY, EVT_RETRY_CHECK, Launcher::OnRetryCheck)
wxEND_EVENT_TABLE()

Launcher::Launcher() = default;

Launcher::Launcher(IProcessHandler* handler) : processHandler(handler) {}

Launcher::~Launcher() {
  if (checkThread.joinable()) checkThread.join();
}

bool Launcher::OnInit() {
  // The toolkit's start-up parses the command line; it rejects every option it does
  // not know with its usage message.
  if (!wxApp::OnInit()) return false;
  // A later start hands over to the running launcher before it shows anything, starts
  // any service or touches the download folder; OnRun then ends it.
  if (!BecomeTheOnlyLauncher()) return true;
  if (!processHandler) processHandler.reset(CreateProcessHandler());
  if (!processHandler) return false;
  processHandler->Initialize();
  wxInitAllImageHandlers();
  RegisterBrandFont();
  mainDlg = new MainDlg(nullptr, wxID_ANY, "Zentrivo Launcher");
  mainDlg->Bind(wxEVT_CLOSE_WINDOW, &Launcher::OnMainDlgClose, this);
  mainDlg->Show();
  ListenForLaterStarts();
  StartInstallationCheck();
  return true;
}

int Launcher::OnRun() {
  if (otherLauncherRuns) return 0;
  return wxApp::OnRun();
}

int Launcher::OnExit() {
  comeForwardTimer.Stop();
  if (singleInstance) singleInstance->StopListening();
  if (checkThread.joinable()) checkThread.join();
  platform::RemoveFontMemResource(fontHandle);
  fontHandle = 0;
  wxApp::OnExit();
  return 0;
}

bool Launcher::BecomeTheOnlyLauncher() {
  singleInstance = std::make_unique<platform::SingleInstance>(kInstanceName);
  switch (singleInstance->TryClaim()) {
    case platform::SingleInstance::Claim::First:
      return true;
    case platform::SingleInstance::Claim::Unguarded:
      // Better two launchers than none: a folder planted by someone else must not stop it.
      ZLOG("Launcher::OnInit", "Launcher", 4, "No single-instance lock, error: ", singleInstance->Error());
      return true;
    case platform::SingleInstance::Claim::OtherRunning:
      break;
  }
  otherLauncherRuns = true;
  if (singleInstance->AskToComeForward(kForwardLimit)) {
    ZLOG("Launcher::OnInit", "Launcher", 2, "Another launcher is running; it was brought to the front");
  } else {
    ZLOG("Launcher::OnInit", "Launcher", 4, "Another launcher is running and did not answer");
  }
  return false;
}

void Launcher::ListenForLaterStarts() {
  // The request arrives on the listening thread and is taken up here by a timer: a
  // timer also runs while the download workflow lets the toolkit handle its events
  // through the progress popup, where a queued call would wait for the download's end.
  singleInstance->Listen([this] { comeForwardRequested = true; });
  comeForwardTimer.SetOwner(this);
  Bind(wxEVT_TIMER, &Launcher::OnComeForwardTimer, this, comeForwardTimer.GetId());
  comeForwardTimer.Start(kComeForwardPollMs);
}

void Launcher::OnComeForwardTimer(wxTimerEvent&) {
  if (comeForwardRequested.exchange(false)) BringWindowsToFront();
}

// The main window first, then the popups that belong to it, so that they stay above it.
void Launcher::BringWindowsToFront() {
  for (const bool owned : {false, true}) {
    for (wxWindow* window : wxTopLevelWindows) {
      auto* topLevel = dynamic_cast<wxTopLevelWindow*>(window);
      if (topLevel == nullptr || !topLevel->IsShown() || wxPendingDelete.Member(topLevel)) continue;
      if ((topLevel->GetParent() != nullptr) != owned) continue;
      if (topLevel->IsIconized()) topLevel->Iconize(false);
      topLevel->Raise();
    }
  }
}

void Launcher::OnQueryEndSession(wxCloseEvent&) {}

void Launcher::OnEndSession(wxCloseEvent&) {}

void Launcher::OnStartZentrivo(wxCommandEvent& event) {
  auto* result = static_cast<ActionResult*>(event.GetClientData());
  if (result == nullptr) return;
  try {
    result->ok = processHandler->LaunchZentrivo();
    if (!result->ok) result->code = LaunchFailed;
  } catch (...) {
    // The request stays as sent: not ok, no code.
  }
}

void Launcher::OnDownloadZentrivo(wxCommandEvent& event) {
  if (event.GetClientData() == nullptr) return;
  try {
    OnDownloadZentrivoImp(event);
  } catch (const std::exception&) {
    // The result keeps what the workflow wrote before.
  }
}

void Launcher::OnDownloadZentrivoImp(wxCommandEvent& event) {
  ActionResult& result = *static_cast<ActionResult*>(event.GetClientData());
  InstallerWorkflow(*processHandler, *result.progressPopup).Run(result);
}

void Launcher::OnRetryCheck(wxCommandEvent&) { StartInstallationCheck(); }

// The window offers no way to close it while the check runs (its close button is
// disabled); a close request from elsewhere, such as a window manager, is refused too,
// as the check thread reports to the window when it ends.
void Launcher::OnMainDlgClose(wxCloseEvent& event) {
  if (checkRunning && event.CanVeto()) {
    event.Veto();
    return;
  }
  event.Skip();
}

void Launcher::StartInstallationCheck() {
  // A retry is offered only after the previous check reported, so this join is short.
  if (checkThread.joinable()) checkThread.join();
  checkRunning = true;
  checkThread = std::thread(&Launcher::RunInstallationCheck, this);
}

void Launcher::RunInstallationCheck() {
  try {
    if (processHandler->CheckInstallation()) {
      QueueToMainDlg(processHandler->IsUpdateAvailable() ? EVT_SHOW_PANEL_START_OR_DOWNLOAD
                                                         : EVT_SHOW_PANEL_START);
    } else {
      QueueToMainDlg(EVT_SHOW_PANEL_DOWNLOAD);
    }
    QueueToMainDlg(EVT_CHECK_FINISHED);
  } catch (...) {
    try {
      QueueToMainDlg(EVT_CHECK_FAILED);
    } catch (...) {
      // Nothing more can be reported; the thread must not end the process.
    }
  }
  checkRunning = false;
}

void Launcher::QueueToMainDlg(wxEventType type) {
  wxQueueEvent(mainDlg, new wxCommandEvent(type, 0));
}
