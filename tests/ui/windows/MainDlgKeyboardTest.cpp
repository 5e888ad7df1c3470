// The main window from the keyboard: the focus on the panel's primary button once the
// check has reported, Tab and Shift+Tab round the close button and the panel's buttons,
// Escape as the close button, and the focus ring in the window's picture.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/LauncherEvents.h"
#include "tests/ui/windows/MainWindowFixture.h"
#include "ui/controls/FlatButton.h"
#include "ui/look/ButtonColours.h"
#include "ui/look/Palette.h"
#include "ui/look/PngResource.h"
#include "ui/look/ResourceIds.h"

namespace {

using namespace std::chrono_literals;

// A panel the check can report, by the address of its report (the event types get their
// numbers during static initialisation, in an order unknown to this table).
struct ReportedPanel {
  const char* what;
  const wxEventTypeTag<wxCommandEvent>* report;
  int primaryId;
  // The stops that Tab visits from the primary button on, round to it: "X" is the close
  // button, "#n" the panel's flat button with id n.
  std::vector<std::string> tabOrder;
};

const ReportedPanel kPanels[] = {
    {"PanelStart", &EVT_SHOW_PANEL_START, 1, {"X", "#1"}},        // Start
    {"PanelDownload", &EVT_SHOW_PANEL_DOWNLOAD, 1, {"X", "#1"}},  // Download
    // Start (Secondary, on the left), Update (Primary)
    {"PanelStartOrDownload", &EVT_SHOW_PANEL_START_OR_DOWNLOAD, 1, {"X", "#0", "#1"}},
};

// The toolkit's own focus outline round the close button is a faint dotted line, within
// this of the title-bar colour.
constexpr int kToolkitOutlineTolerance = 12;

std::string NameOf(const wxWindow* window) {
  if (window == nullptr) return "(none)";
  if (dynamic_cast<const FlatButton*>(window) != nullptr) return "#" + std::to_string(window->GetId());
  if (dynamic_cast<const wxButton*>(window) != nullptr) return "X";
  return wxString(window->GetClassInfo()->GetClassName()).ToStdString();
}

}  // namespace

class MainWindowKeyboardTest : public MainWindowTest {
 protected:
  // The check reports the panel and finishes; the window has the keyboard, as the window
  // manager gives it to the window the user works in.
  ChoicePanel* Reported(const ReportedPanel& panel) {
    Report(*panel.report);
    Report(EVT_CHECK_FINISHED);
    EXPECT_TRUE(uitest::GiveKeyboardFocus(window));
    ChoicePanel* shown = ShownPanel();
    testsupport::PumpUntil([shown] { return shown != nullptr && shown->IsShownOnScreen(); });
    return shown;
  }

  static FlatButton* ButtonOf(const wxWindow* panel, int id) {
    for (FlatButton* button : uitest::ChildrenOf<FlatButton>(panel)) {
      if (button->GetId() == id) return button;
    }
    return nullptr;
  }

  static std::string Focused() { return NameOf(wxWindow::FindFocus()); }

  // Presses the key and waits until the focus is on the expected stop.
  static std::string FocusAfter(int modifiers, const std::string& expected) {
    uitest::PressKey(WXK_TAB, modifiers);
    testsupport::PumpUntil([&] { return Focused() == expected; }, 2000ms);
    return Focused();
  }
};

TEST_F(MainWindowKeyboardTest, ThePrimaryButtonHasTheFocusOnceTheCheckReported) {
  for (const ReportedPanel& panel : kPanels) {
    SCOPED_TRACE(panel.what);
    OpenWindow();
    ChoicePanel* shown = Reported(panel);
    ASSERT_NE(shown, nullptr);
    FlatButton* primary = ButtonOf(shown, panel.primaryId);
    ASSERT_NE(primary, nullptr);
    testsupport::PumpUntil([primary] { return primary->HasFocus(); });
    EXPECT_TRUE(primary->HasFocus()) << "focus on " << Focused();
    EXPECT_TRUE(primary->ShowsFocusRing());

    // The ring in the window's picture: the middle of the button's left end, 2 pixels in.
    const wxImage shot = uitest::Screenshot(window);
    const wxRect rect(primary->GetScreenPosition() - window->GetScreenPosition(),
                      primary->GetSize());
    const wxPoint ring(rect.x + 2, rect.y + rect.height / 2);
    EXPECT_EQ(uitest::Rgb(uitest::PixelAt(shot, ring)), uitest::Rgb(ColourFocusRing));
    if (panel.report == &EVT_SHOW_PANEL_START_OR_DOWNLOAD) {
      testsupport::SaveScreenshot(window, uitest::ScreenshotPath("main_window_keyboard_focus.png"));
      // The other button has no ring: the pill's own colour at the same spot.
      FlatButton* start = ButtonOf(shown, 0);
      const wxPoint plain = start->GetScreenPosition() - window->GetScreenPosition() +
                            wxPoint(2, start->GetSize().GetHeight() / 2);
      EXPECT_EQ(uitest::Rgb(uitest::PixelAt(shot, plain)),
                uitest::Rgb(ButtonColourTable[Secondary].normalBackground));
    }
  }
}

TEST_F(MainWindowKeyboardTest, TabAndShiftTabGoRoundTheCloseButtonAndThePanelsButtons) {
  for (const ReportedPanel& panel : kPanels) {
    SCOPED_TRACE(panel.what);
    OpenWindow();
    ASSERT_NE(Reported(panel), nullptr);
    const std::string primary = "#" + std::to_string(panel.primaryId);
    ASSERT_EQ(Focused(), primary);
    for (const std::string& expected : panel.tabOrder) {
      EXPECT_EQ(FocusAfter(wxMOD_NONE, expected), expected);
    }
    // Backwards the same way round: the stops before the primary one, last first.
    std::vector<std::string> back(panel.tabOrder.rbegin() + 1, panel.tabOrder.rend());
    back.push_back(primary);
    for (const std::string& expected : back) {
      EXPECT_EQ(FocusAfter(wxMOD_SHIFT, expected), expected);
    }
  }
}

TEST_F(MainWindowKeyboardTest, TheDisabledCloseButtonIsNoStop) {
  ASSERT_NE(Reported(kPanels[2]), nullptr);
  window->DisableCloseButton();
  // From Update: Start, Update, Start; back: Update.
  for (const std::string expected : {"#0", "#1", "#0"}) {
    EXPECT_EQ(FocusAfter(wxMOD_NONE, expected), expected);
  }
  EXPECT_EQ(FocusAfter(wxMOD_SHIFT, "#1"), "#1");
}

TEST_F(MainWindowKeyboardTest, EscapeClosesTheWindowOnlyWhileTheCloseButtonIsEnabled) {
  // While the check runs (PanelWait, close button disabled) Escape does nothing.
  ASSERT_TRUE(uitest::GiveKeyboardFocus(window));
  uitest::PressKey(WXK_ESCAPE);
  testsupport::PumpFor(300ms);
  EXPECT_TRUE(WindowAlive());

  Report(EVT_SHOW_PANEL_START);
  Report(EVT_CHECK_FINISHED);
  window->DisableCloseButton();  // as the panels do around a request
  uitest::PressKey(WXK_ESCAPE);
  testsupport::PumpFor(300ms);
  EXPECT_TRUE(WindowAlive());

  window->EnableCloseButton();
  uitest::PressKey(WXK_ESCAPE);
  EXPECT_TRUE(WaitUntilWindowDestroyed());
}

TEST_F(MainWindowKeyboardTest, EnterOnTheCloseButtonClosesTheWindow) {
  ASSERT_NE(Reported(kPanels[0]), nullptr);
  EXPECT_EQ(FocusAfter(wxMOD_NONE, "X"), "X");
  // Focused, the close button shows the glyph it shows under the mouse.
  testsupport::SaveScreenshot(window, uitest::ScreenshotPath("main_window_close_focused.png"));
  std::unique_ptr<wxBitmap> lit(LoadPngResource(kResourceCloseHover));
  ASSERT_NE(lit, nullptr);
  EXPECT_EQ(uitest::PixelsDifferingFromPicture(
                uitest::Screenshot(window), wxRect(678, 15, 20, 20),
                ScaleBitmap(*lit, kCloseGlyphShownSize).ConvertToImage(), ColourTitleBar,
                kToolkitOutlineTolerance),
            0);
  uitest::PressKey(WXK_RETURN);
  EXPECT_TRUE(WaitUntilWindowDestroyed());
}
