// The launcher's windows for the screen-reader test: the real main window, panels and
// popups, driven by an application object that answers the requests from a fixed script
// instead of running the services. It prints one line per request it sees (standard
// output, flushed) for the test peer, which works the windows through AT-SPI only.
//
// The script: the first installation check fails (the check popup opens); Try again makes
// the check find an update (Start and Update). Start fails to launch. The first download
// stands at 42 % until it is cancelled; every later download fails and asks for the
// download-page link.
#include <wx/app.h>
#include <wx/hyperlink.h>
#include <wx/image.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

#include <cstdio>

#include "app/ActionResult.h"
#include "app/LauncherEvents.h"
#include "app/ResultCode.h"
#include "platform/codepage.h"
#include "ui/popups/ProgressPopup.h"
#include "ui/windows/MainDlg.h"

namespace {

void Report(const wxString& line) {
  std::printf("%s\n", line.utf8_str().data());
  std::fflush(stdout);
}

class ProbeApplication : public wxApp {
 public:
  bool OnInit() override {
    wxInitAllImageHandlers();
    Bind(EVT_RETRY_CHECK, &ProbeApplication::OnRetryCheck, this);
    Bind(EVT_START_ZENTRIVO, &ProbeApplication::OnStart, this);
    Bind(EVT_DOWNLOAD_ZENTRIVO, &ProbeApplication::OnDownload, this);
    // Opening a browser is no part of the test: the link's event ends here.
    Bind(wxEVT_HYPERLINK, &ProbeApplication::OnLink, this);

    window = new MainDlg(nullptr, wxID_ANY, "Zentrivo Launcher");
    window->Show();
    window->GetEventHandler()->QueueEvent(new wxCommandEvent(EVT_CHECK_FAILED, 0));
    Report("ready");
    return true;
  }

  int OnExit() override {
    Report("exit");
    return wxApp::OnExit();
  }

 private:
  void OnRetryCheck(wxCommandEvent&) {
    Report("check retried");
    window->GetEventHandler()->QueueEvent(new wxCommandEvent(EVT_SHOW_PANEL_START_OR_DOWNLOAD, 0));
    window->GetEventHandler()->QueueEvent(new wxCommandEvent(EVT_CHECK_FINISHED, 0));
  }

  void OnStart(wxCommandEvent& event) {
    Report("start requested");
    auto* result = static_cast<ActionResult*>(event.GetClientData());
    result->code = LaunchFailed;
  }

  void OnDownload(wxCommandEvent& event) {
    auto* result = static_cast<ActionResult*>(event.GetClientData());
    ++downloads;
    Report(wxString::Format("download %d requested", downloads));
    if (downloads == 1) {
      StandUntilCancelled(*result->progressPopup);
      result->ok = true;
      return;
    }
    result->progressPopup->SetProgress(101, wxEmptyString);
    result->code = DownloadFailed;
    result->showDownloadLink = true;
  }

  // As the download loop polls: the same value again and again, which lets clicks through.
  static void StandUntilCancelled(ProgressPopup& popup) {
    const wxStopWatch clock;
    while (!popup.IsCancelled() && clock.Time() < 60000) {
      popup.SetProgress(42, "Downloading Zentrivo Installer");
      wxMilliSleep(20);
    }
    Report(popup.IsCancelled() ? "download cancelled" : "download timed out");
    popup.SetProgress(101, wxEmptyString);
  }

  void OnLink(wxHyperlinkEvent& event) { Report("link opened " + event.GetURL()); }

  MainDlg* window = nullptr;
  int downloads = 0;
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(ProbeApplication);

int main(int argc, char** argv) {
  platform::InitProcessLocale();
  return wxEntry(argc, argv);
}
