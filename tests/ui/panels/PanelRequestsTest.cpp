// What the panels' buttons do: the requests they send to the application object (whose
// handlers the test binds, filling the request's result as the launcher would) and what
// follows each outcome.
#include <gtest/gtest.h>
#include <wx/weakref.h>

#include <chrono>
#include <vector>

#include "app/ActionResult.h"
#include "app/ResultCode.h"
#include "tests/ui/panels/PanelTestSupport.h"
#include "ui/controls/ProgressBar.h"
#include "ui/look/Palette.h"

namespace {

using namespace std::chrono_literals;
using uitest::Rgb;

// A button of a panel that sends a request.
struct RequestButton {
  const char* what;
  // The report that shows the panel (by address: the event types get their numbers during
  // static initialisation, in an order unknown to this table).
  const wxEventTypeTag<wxCommandEvent>* report;
  int id;
};

const RequestButton kStartButtons[] = {
    {"PanelStart", &EVT_SHOW_PANEL_START, 1},
    {"PanelStartOrDownload", &EVT_SHOW_PANEL_START_OR_DOWNLOAD, 0}};
const RequestButton kDownloadButtons[] = {
    {"PanelDownload", &EVT_SHOW_PANEL_DOWNLOAD, 1},
    {"PanelStartOrDownload", &EVT_SHOW_PANEL_START_OR_DOWNLOAD, 1}};

// How the window looked while a request ran.
struct DuringRequest {
  bool closeButtonEnabled = true;
  bool buttonsDisabled = false;
  bool resultAsInitialised = false;
  bool popupShown = false;
  bool popupIsActivePopup = false;
  bool popupCentred = false;
  std::string status;
  std::string percent;
  int barValue = -1;
};

// The workflow's steps after a download that reached 100 %, ending with the value that
// closes the popup; the request then ends with the given step.
void RunStepsTo(ProgressPopup* popup, const char* lastStep) {
  popup->SetProgress(100, "Downloading Zentrivo Installer...");
  popup->SetProgress(100, lastStep);
  popup->SetProgress(101, wxEmptyString);
}

}  // namespace

class PanelRequestTest : public PanelTest {
 protected:
  // Records the window's state at the start of a request.
  DuringRequest Observe(ChoicePanel* panel, const ActionResult& result, bool withPopup) {
    DuringRequest seen;
    seen.closeButtonEnabled = closeButton->IsEnabled();
    seen.buttonsDisabled = ButtonsEnabled(panel, false);
    seen.resultAsInitialised = !result.ok && !result.showDownloadLink && result.code == 0 &&
                               (result.progressPopup != nullptr) == withPopup;
    if (ProgressPopup* popup = result.progressPopup) {
      seen.popupShown = popup->IsShown();
      seen.popupIsActivePopup = panel->GetActivePopup() == popup;
      seen.popupCentred = popup->GetPosition() == CentredOnWindow(popup->GetSize());
      const auto texts = uitest::ChildrenOf<wxStaticText>(popup);
      if (texts.size() == 2) {
        seen.status = texts[0]->GetLabel().ToStdString();
        seen.percent = texts[1]->GetLabel().ToStdString();
      }
      if (auto* bar = dynamic_cast<ProgressBar*>(wxWindow::FindWindowByName("Progress Bar", popup))) {
        seen.barValue = bar->value;
      }
    }
    return seen;
  }

  // Closes the error popup with its Cancel button; true when it is gone.
  static bool CloseErrorPopup(ErrorPopup_Download* popup) {
    const wxWeakRef<wxWindow> watched(popup);
    uitest::ClickAt(uitest::CentreOnScreen(uitest::ChildrenOf<FlatButton>(popup).at(0)));
    return uitest::WaitUntilDestroyed(watched);
  }

  // Back to the panel after a request: buttons and close button work, no popup left.
  void ExpectIdle(ChoicePanel* panel) {
    EXPECT_TRUE(WindowAlive());
    EXPECT_TRUE(ButtonsEnabled(panel));
    EXPECT_TRUE(closeButton->IsEnabled());
    EXPECT_EQ(panel->GetActivePopup(), nullptr);
    EXPECT_EQ(ErrorPopup(), nullptr);
  }

  uitest::FakeLauncher launcher;
};

TEST_F(PanelRequestTest, StartThatWorksClosesTheMainWindow) {
  for (const RequestButton& start : kStartButtons) {
    SCOPED_TRACE(start.what);
    OpenWindow();  // a fresh main window for each button
    ChoicePanel* panel = ShowChoice(*start.report);
    ASSERT_NE(panel, nullptr);
    DuringRequest seen;
    launcher.starts = 0;
    launcher.onStart = [&](ActionResult& result) {
      seen = Observe(panel, result, false);
      result.ok = true;
    };
    ClickButton(panel, start.id);
    EXPECT_EQ(launcher.starts, 1);
    EXPECT_EQ(launcher.requestIdsNotZero, 0);
    EXPECT_FALSE(seen.closeButtonEnabled);
    EXPECT_TRUE(seen.buttonsDisabled);
    EXPECT_TRUE(seen.resultAsInitialised);
    EXPECT_TRUE(WaitUntilWindowDestroyed());
    EXPECT_EQ(ErrorPopup(), nullptr);
  }
}

TEST_F(PanelRequestTest, StartThatFailsShowsTheErrorUntilItIsClosed) {
  const struct {
    int code;
    std::string message;
  } failures[] = {
      {LaunchFailed, "An error occurred while trying to Launch."},
      // A start that raised an exception leaves code 0: the popup's default sentence.
      {0, "An error occurred while trying to download Orvanta Zentrivo installer."},
  };
  for (const RequestButton& start : kStartButtons) {
    for (const auto& failure : failures) {
      SCOPED_TRACE(std::string(start.what) + ", code " + std::to_string(failure.code));
      OpenWindow();
      ChoicePanel* panel = ShowChoice(*start.report);
      ASSERT_NE(panel, nullptr);
      launcher.onStart = [&](ActionResult& result) { result.code = failure.code; };
      launcher.starts = 0;
      ClickButton(panel, start.id);
      ASSERT_EQ(launcher.starts, 1);

      ErrorPopup_Download* popup = ErrorPopup();
      ASSERT_NE(popup, nullptr);
      testsupport::PumpUntil([popup] { return popup->IsShownOnScreen(); });
      EXPECT_EQ(MessageOf(popup), failure.message);  // never with the download link
      EXPECT_TRUE(uitest::ChildrenOf<wxHyperlinkCtrlBase>(popup).empty());
      EXPECT_EQ(popup->GetParent(), window);
      EXPECT_EQ(panel->GetActivePopup(), popup);
      EXPECT_EQ(popup->GetPosition(), CentredOnWindow(popup->GetSize()));
      EXPECT_TRUE(ButtonsEnabled(panel, false));
      EXPECT_FALSE(closeButton->IsEnabled());

      // The popup follows the window.
      window->Move(window->GetPosition() + wxPoint(60, -40));
      testsupport::PumpFor(50ms);
      EXPECT_EQ(popup->GetPosition(), CentredOnWindow(popup->GetSize()));

      // Closing it gives the panel back; Start works again.
      EXPECT_TRUE(CloseErrorPopup(popup));
      ExpectIdle(panel);
      launcher.onStart = [](ActionResult&) {};
      ClickButton(panel, start.id);
      EXPECT_EQ(launcher.starts, 2);
      if (ErrorPopup_Download* again = ErrorPopup()) again->Destroy();
    }
  }
}

TEST_F(PanelRequestTest, CancelledDownloadReturnsToThePanelAtOnce) {
  for (const RequestButton& download : kDownloadButtons) {
    SCOPED_TRACE(download.what);
    OpenWindow();
    ChoicePanel* panel = ShowChoice(*download.report);
    ASSERT_NE(panel, nullptr);
    DuringRequest seen;
    wxWeakRef<wxWindow> progressPopup;
    bool cancelSeen = false;
    std::chrono::steady_clock::duration cancelDelay{};
    // The workflow as it polls a download: SetProgress over and over until Cancel.
    launcher.onDownload = [&](ActionResult& result) {
      seen = Observe(panel, result, true);
      ProgressPopup* popup = result.progressPopup;
      progressPopup = popup;
      const auto cancel = uitest::ChildrenOf<FlatButton>(popup);
      if (cancel.size() != 1) return;
      uitest::ClickLater click(uitest::CentreOnScreen(cancel[0]));
      const auto begin = std::chrono::steady_clock::now();
      while (!popup->IsCancelled() && std::chrono::steady_clock::now() - begin < 5s) {
        const auto elapsed = std::chrono::steady_clock::now() - begin;
        popup->SetProgress(static_cast<int>(elapsed / 100ms) % 100,
                           "Downloading Zentrivo Installer...");
      }
      cancelSeen = popup->IsCancelled();
      if (click.Done()) cancelDelay = std::chrono::steady_clock::now() - click.DoneAt();
      result.ok = true;  // a cancel is no failure
    };
    launcher.downloads = 0;
    ClickButton(panel, download.id);
    ASSERT_EQ(launcher.downloads, 1);

    EXPECT_FALSE(seen.closeButtonEnabled);
    EXPECT_TRUE(seen.buttonsDisabled);
    EXPECT_TRUE(seen.resultAsInitialised);
    EXPECT_TRUE(seen.popupShown);
    EXPECT_TRUE(seen.popupIsActivePopup);
    EXPECT_TRUE(seen.popupCentred);
    EXPECT_EQ(seen.status, "Downloading Zentrivo Installer");
    EXPECT_EQ(seen.percent, "0%");
    EXPECT_EQ(seen.barValue, 0);
    // Without the cancel the request ended as a success, and the window is gone.
    ASSERT_TRUE(cancelSeen);
    EXPECT_LT(cancelDelay, 1s);

    // The popup is gone at once (destroyed, not merely hidden), no error is shown, and the
    // panel works again.
    EXPECT_EQ(progressPopup.get(), nullptr);
    ExpectIdle(panel);
    launcher.onDownload = [](ActionResult& result) { result.ok = true; };
    ClickButton(panel, download.id);
    EXPECT_EQ(launcher.downloads, 2);
  }
}

TEST_F(PanelRequestTest, FailedDownloadShowsItsMessageAndTheLinkWhenAsked) {
  const struct {
    int code;
    bool link;
    std::string message;
  } failures[] = {
      {InvalidDownloadedFile, true, "The downloaded file is invalid. Or visit"},
      {CommunicationFailed, true,
       "An error occurred while communicating with the server. Please check network "
       "connection and try again. Or visit"},
      {UnzipFailed, false, "An error occurred while decompressing the zip file. Please try again."},
      {0, false, "An error occurred while trying to download Orvanta Zentrivo installer."},
  };
  for (const RequestButton& download : kDownloadButtons) {
    for (const auto& failure : failures) {
      SCOPED_TRACE(std::string(download.what) + ", code " + std::to_string(failure.code));
      OpenWindow();
      ChoicePanel* panel = ShowChoice(*download.report);
      ASSERT_NE(panel, nullptr);
      wxWeakRef<wxWindow> progressPopup;
      launcher.onDownload = [&](ActionResult& result) {
        progressPopup = result.progressPopup;
        RunStepsTo(result.progressPopup, "Validating Zip File...");
        result.code = failure.code;
        result.showDownloadLink = failure.link;
      };
      ClickButton(panel, download.id);
      EXPECT_EQ(progressPopup.get(), nullptr);

      ErrorPopup_Download* popup = ErrorPopup();
      ASSERT_NE(popup, nullptr);
      testsupport::PumpUntil([popup] { return popup->IsShownOnScreen(); });
      EXPECT_EQ(MessageOf(popup), failure.message);
      const auto links = uitest::ChildrenOf<wxHyperlinkCtrlBase>(popup);
      EXPECT_EQ(links.size(), failure.link ? 1u : 0u);
      if (!links.empty()) {
        EXPECT_EQ(Rgb(links[0]->GetNormalColour()), Rgb(ColourLink));
      }
      EXPECT_EQ(panel->GetActivePopup(), popup);
      EXPECT_EQ(popup->GetPosition(), CentredOnWindow(popup->GetSize()));
      EXPECT_TRUE(ButtonsEnabled(panel, false));
      EXPECT_FALSE(closeButton->IsEnabled());
      if (failure.code == InvalidDownloadedFile && download.id == 1 &&
          download.report == &EVT_SHOW_PANEL_DOWNLOAD) {
        testsupport::PumpFor(200ms);
        testsupport::SaveScreenshot(window,
                                    uitest::ScreenshotPath("main_window_download_failed.png"));
      }

      EXPECT_TRUE(CloseErrorPopup(popup));
      ExpectIdle(panel);
    }
  }
}

TEST_F(PanelRequestTest, DownloadThatStartsTheInstallerClosesTheMainWindow) {
  for (const RequestButton& download : kDownloadButtons) {
    SCOPED_TRACE(download.what);
    OpenWindow();
    ChoicePanel* panel = ShowChoice(*download.report);
    ASSERT_NE(panel, nullptr);
    wxWeakRef<wxWindow> progressPopup;
    launcher.onDownload = [&](ActionResult& result) {
      progressPopup = result.progressPopup;
      RunStepsTo(result.progressPopup, "Launching Installer...");
      result.ok = true;
    };
    ClickButton(panel, download.id);
    EXPECT_EQ(progressPopup.get(), nullptr);
    EXPECT_TRUE(WaitUntilWindowDestroyed());
    EXPECT_EQ(ErrorPopup(), nullptr);
  }
}
