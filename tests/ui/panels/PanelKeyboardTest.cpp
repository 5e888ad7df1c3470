// The panels' requests from the keyboard: Enter and Space send the same request as a
// click, keys reach nothing while a request runs, and the focus comes back afterwards.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <wx/msw/wrapwin.h>
#endif
#include <wx/weakref.h>

#include <chrono>
#include <string>

#include "app/ActionResult.h"
#include "app/ResultCode.h"
#include "tests/ui/panels/PanelTestSupport.h"

namespace {

using namespace std::chrono_literals;

struct KeyedButton {
  const char* what;
  const wxEventTypeTag<wxCommandEvent>* report;  // the report that shows the panel
  int id;
  bool download;  // a Download/Update button, else a Start button
};

const KeyedButton kButtons[] = {
    {"PanelStart Start", &EVT_SHOW_PANEL_START, 1, false},
    {"PanelDownload Download", &EVT_SHOW_PANEL_DOWNLOAD, 1, true},
    {"PanelStartOrDownload Start", &EVT_SHOW_PANEL_START_OR_DOWNLOAD, 0, false},
    {"PanelStartOrDownload Update", &EVT_SHOW_PANEL_START_OR_DOWNLOAD, 1, true},
};

}  // namespace

class PanelKeyboardTest : public PanelTest {
 protected:
  // The panel on show with the keyboard, the focus on the button.
  ChoicePanel* ShowWithFocusOn(const KeyedButton& button) {
    ChoicePanel* panel = ShowChoice(*button.report);
    EXPECT_TRUE(uitest::GiveKeyboardFocus(window));
    if (panel == nullptr) return nullptr;
    Button(panel, button.id)->SetFocusFromKbd();
    testsupport::PumpUntil([&] { return Button(panel, button.id)->HasFocus(); });
    return panel;
  }

  int Requests(bool download) const { return download ? launcher.downloads : launcher.starts; }

  uitest::FakeLauncher launcher;
};

TEST_F(PanelKeyboardTest, EnterAndSpaceSendTheRequestAndTheFocusComesBackAfterIt) {
  for (const KeyedButton& button : kButtons) {
    for (int key : {WXK_RETURN, WXK_SPACE}) {
      SCOPED_TRACE(std::string(button.what) + (key == WXK_SPACE ? ", Space" : ", Enter"));
      OpenWindow();
      launcher.starts = launcher.downloads = 0;
      bool disabledDuring = false;
      auto fail = [&](ActionResult& result) {
        disabledDuring = ButtonsEnabled(ShownPanel(), false) && !closeButton->IsEnabled();
        result.ok = false;
        result.code = LaunchFailed;
      };
      launcher.onStart = fail;
      launcher.onDownload = fail;
      ChoicePanel* panel = ShowWithFocusOn(button);
      ASSERT_NE(panel, nullptr);

      uitest::PressKey(key);
      testsupport::PumpUntil([&] { return ErrorPopup() != nullptr; }, 3000ms);
      EXPECT_EQ(Requests(button.download), 1);
      EXPECT_EQ(Requests(!button.download), 0);
      EXPECT_TRUE(disabledDuring);
      ErrorPopup_Download* popup = ErrorPopup();
      ASSERT_NE(popup, nullptr);

      // The error popup takes the keyboard; Escape closes it and the panel is back, the
      // focus on the button that sent the request.
      ASSERT_TRUE(uitest::GiveKeyboardFocus(popup));
      const wxWeakRef<wxWindow> watched(popup);
      uitest::PressKey(WXK_ESCAPE);
      EXPECT_TRUE(uitest::WaitUntilDestroyed(watched));
      EXPECT_TRUE(ButtonsEnabled(panel));
      EXPECT_TRUE(closeButton->IsEnabled());
      ASSERT_TRUE(uitest::GiveKeyboardFocus(window));
      FlatButton* used = Button(panel, button.id);
      testsupport::PumpUntil([used] { return used->HasFocus(); });
      EXPECT_TRUE(used->HasFocus());
      EXPECT_TRUE(used->ShowsFocusRing());
      EXPECT_TRUE(WindowAlive());
    }
  }
}

TEST_F(PanelKeyboardTest, KeysReachNothingInTheMainWindowWhileADownloadRuns) {
  ChoicePanel* panel = ShowWithFocusOn(kButtons[3]);  // Update
  ASSERT_NE(panel, nullptr);
  int nested = 0;
  // The keys did come to the main window: those its own key handling passes on (Enter,
  // Space) reach this later handler, beyond the Enter that started the request.
  int keysSeen = 0;
  window->Bind(wxEVT_CHAR_HOOK, [&keysSeen](wxKeyEvent& event) {
    ++keysSeen;
    event.Skip();
  });
  launcher.onStart = [&](ActionResult&) { ++nested; };
  launcher.onDownload = [&](ActionResult& result) {
    if (launcher.downloads > 1) {
      ++nested;
      return;
    }
    // The main window keeps the keyboard (no window manager moves it to the popup): each
    // key a user might press there, let through by the popup's updates as the workflow
    // would.
#ifdef _WIN32
    // Windows gives the keyboard to the popup as it shows: the keys reach the main window
    // once the user activates it again, as a click on it does.
    SetForegroundWindow(static_cast<HWND>(window->GetHandle()));
#endif
    for (const char* key : {"Return", "space", "Escape", "Tab", "Return", "shift+Tab", "space"}) {
      uitest::PressKeyFromOutside(key);
      for (int i = 0; i < 20; ++i) result.progressPopup->SetProgress(10, wxEmptyString);
    }
    result.ok = false;
    result.code = DownloadFailed;
  };
  uitest::PressKey(WXK_RETURN);
  testsupport::PumpFor(200ms);
  EXPECT_GT(keysSeen, 1);
  EXPECT_EQ(launcher.downloads, 1);
  EXPECT_EQ(launcher.starts, 0);
  EXPECT_EQ(nested, 0);
  EXPECT_TRUE(WindowAlive());  // Escape did not close it: the close button was disabled
  EXPECT_NE(ErrorPopup(), nullptr);
}
