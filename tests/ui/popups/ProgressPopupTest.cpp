// The progress popup: geometry and colours, what SetProgress shows, and that it lets
// clicks on Cancel through while a workflow drives it.
#include <gtest/gtest.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <chrono>
#include <thread>

#include "tests/ui/popups/PopupTestSupport.h"
#include "ui/controls/ProgressBar.h"
#include "ui/popups/CommonPopup_Title.h"
#include "ui/popups/ProgressPopup.h"

namespace {

using namespace std::chrono_literals;
using uitest::ChildrenOf;
using uitest::PixelAt;
using uitest::Rgb;

// The popup shown on its parent, with its controls found the way a user sees them.
struct ShownProgressPopup {
  explicit ShownProgressPopup(wxWindow* parent) : popup(new ProgressPopup(parent)) {
    popup->Show();
    popup->SetProgress(0, wxEmptyString);  // as the panel does right after showing it
    testsupport::PumpUntil([this] { return popup->IsShownOnScreen(); });
    const auto texts = ChildrenOf<wxStaticText>(popup);
    EXPECT_EQ(texts.size(), 2u);
    if (texts.size() == 2) {
      status = texts[0];
      percent = texts[1];
    }
    bar = dynamic_cast<ProgressBar*>(wxWindow::FindWindowByName("Progress Bar", popup));
    const auto buttons = ChildrenOf<FlatButton>(popup);
    EXPECT_EQ(buttons.size(), 1u);
    if (!buttons.empty()) cancel = buttons[0];
  }
  ~ShownProgressPopup() {
    uitest::DestroyAndWait(popup);
  }
  ShownProgressPopup(const ShownProgressPopup&) = delete;
  ShownProgressPopup& operator=(const ShownProgressPopup&) = delete;

  std::string Status() const { return status->GetLabel().ToStdString(); }
  std::string Percent() const { return percent->GetLabel().ToStdString(); }

  ProgressPopup* popup;
  wxStaticText* status = nullptr;
  wxStaticText* percent = nullptr;
  ProgressBar* bar = nullptr;
  FlatButton* cancel = nullptr;
};

}  // namespace

TEST(ProgressPopupTest, LayoutAndLookAtFiftyPercent) {
  ParentFrame parent;
  ShownProgressPopup shown(parent.Get());
  ProgressPopup* popup = shown.popup;
  ASSERT_NE(shown.bar, nullptr);
  ASSERT_NE(shown.cancel, nullptr);
  EXPECT_EQ(popup->GetPosition(), parent.CentredPosition(wxSize(480, 248)));
  EXPECT_EQ(popup->GetSize(), wxSize(480, 248));
  EXPECT_EQ(popup->GetName(), "dialog");
  EXPECT_TRUE(popup->GetWindowStyleFlag() & wxBORDER_NONE);
  EXPECT_TRUE(popup->GetWindowStyleFlag() & wxFRAME_FLOAT_ON_PARENT);
  EXPECT_FALSE(popup->GetWindowStyleFlag() & wxCAPTION);
  EXPECT_FALSE(uitest::AsksForWindowFrame(popup));

  const auto titles = ChildrenOf<CommonPopup_Title>(popup);
  ASSERT_EQ(titles.size(), 1u);
  EXPECT_EQ(titles[0]->GetRect(), wxRect(0, 0, 480, 36));
  EXPECT_EQ(shown.status->GetRect(), wxRect(26, 69, 428, 24));
  EXPECT_EQ(shown.percent->GetRect(), wxRect(26, 109, 428, 26));
  EXPECT_EQ(shown.bar->GetRect(), wxRect(40, 151, 400, 6));
  EXPECT_EQ(shown.cancel->GetRect(), wxRect(184, 190, 112, 26));
  EXPECT_EQ(shown.status->GetName(), "staticText");
  EXPECT_EQ(shown.percent->GetName(), "staticText");

  popup->SetProgress(50, "Downloading Zentrivo Installer...");
  // Cancel in its normal look: the pointer is off the popup, wherever an earlier test left it.
  uitest::MoveMouseTo(popup->GetScreenRect().GetBottomRight() + wxPoint(40, 40));
  const wxImage shot = uitest::Screenshot(popup);
  testsupport::SaveScreenshot(popup, uitest::ScreenshotPath("progress_popup_50.png"));

  // 50 of 100 fills 200 of the bar's 400 pixels; the rest shows the translucent track
  // over the background.
  const int barRow = 151 + 3;
  int filled = 0;
  for (int x = 40; x < 440; ++x) {
    if (PixelAt(shot, wxPoint(x, barRow)) == ColourProgressFill) ++filled;
  }
  EXPECT_EQ(filled, 200);
  EXPECT_EQ(Rgb(PixelAt(shot, wxPoint(40, barRow))), Rgb(ColourProgressFill));
  EXPECT_EQ(Rgb(PixelAt(shot, wxPoint(239, barRow))), Rgb(ColourProgressFill));
  const wxColour track = PixelAt(shot, wxPoint(300, barRow));
  EXPECT_NE(Rgb(PixelAt(shot, wxPoint(240, barRow))), Rgb(ColourProgressFill));
  EXPECT_NE(Rgb(track), Rgb(ColourBackground));
  EXPECT_EQ(Rgb(track), Rgb(PixelAt(shot, wxPoint(430, barRow))));
  EXPECT_EQ(Rgb(PixelAt(shot, wxPoint(39, barRow))), Rgb(ColourBackground));
  EXPECT_EQ(Rgb(PixelAt(shot, wxPoint(440, barRow))), Rgb(ColourBackground));
  EXPECT_EQ(Rgb(PixelAt(shot, wxPoint(240, 150))), Rgb(ColourBackground));
  EXPECT_EQ(Rgb(PixelAt(shot, wxPoint(240, 157))), Rgb(ColourBackground));

  // White step text and percentage inside their boxes, nothing of them outside.
  auto whitePixels = [&shot](const wxRect& rect) {
    int count = 0;
    for (int y = rect.y; y <= rect.GetBottom(); ++y) {
      for (int x = rect.x; x <= rect.GetRight(); ++x) {
        if (uitest::Near(PixelAt(shot, wxPoint(x, y)), ColourText, 8)) ++count;
      }
    }
    return count;
  };
  EXPECT_GT(whitePixels(wxRect(26, 69, 428, 24)), 50);
  EXPECT_GT(whitePixels(wxRect(26, 109, 428, 26)), 10);
  EXPECT_EQ(whitePixels(wxRect(0, 37, 480, 32)), 0);
  EXPECT_EQ(whitePixels(wxRect(0, 93, 480, 16)), 0);
  EXPECT_EQ(Rgb(PixelAt(shot, wxPoint(192, 203))),
            Rgb(ButtonColourTable[Secondary].normalBackground));
  EXPECT_EQ(Rgb(PixelAt(shot, wxPoint(5, 5))), Rgb(ColourTitleBar));
  EXPECT_EQ(Rgb(PixelAt(shot, wxPoint(5, 240))), Rgb(ColourBackground));
}

TEST(ProgressPopupTest, SetProgressShowsValueAndStepText) {
  ParentFrame parent;
  ShownProgressPopup shown(parent.Get());
  ProgressPopup* popup = shown.popup;
  // The panel's first call leaves the initial texts.
  EXPECT_EQ(shown.Status(), "Downloading Zentrivo Installer");
  EXPECT_EQ(shown.Percent(), "0%");
  EXPECT_EQ(shown.bar->value, 0);

  const struct {
    int value;
    const char* text;
    const char* status;
    const char* percent;
    bool shown;
  } steps[] = {
      {0, "", "Downloading Zentrivo Installer", "0%", true},
      {7, "Downloading Zentrivo Installer...", "Downloading Zentrivo Installer...", "7%", true},
      {7, "", "Downloading Zentrivo Installer...", "7%", true},  // same value: nothing changes
      {100, "Downloading Zentrivo Installer...", "Downloading Zentrivo Installer...", "100%", true},
      // The later steps come with the last percentage: their texts show all the same.
      {100, "Validating Zip File...", "Validating Zip File...", "100%", true},
      {100, "decompressing the zip file...", "decompressing the zip file...", "100%", true},
      {100, "Launching Installer...", "Launching Installer...", "100%", true},
      {-5, "odd", "odd", "-5%", true},
      {101, "", "", "101%", false},  // above the range: the popup hides
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(std::to_string(step.value) + " \"" + step.text + "\"");
    popup->SetProgress(step.value, step.text);
    EXPECT_EQ(shown.Status(), step.status);
    EXPECT_EQ(shown.Percent(), step.percent);
    EXPECT_EQ(shown.bar->value, step.value);
    EXPECT_EQ(popup->IsShown(), step.shown);
  }
  EXPECT_FALSE(popup->IsCancelled());
}

TEST(ProgressPopupTest, SetProgressLetsAClickOnCancelThrough) {
  ParentFrame parent;
  ShownProgressPopup shown(parent.Get());
  ProgressPopup* popup = shown.popup;
  popup->SetProgress(30, "Downloading Zentrivo Installer...");

  // Nothing but SetProgress runs the event loop from here on, as during a download that
  // polls at an unchanged percentage.
  uitest::ClickFromOutside(uitest::CentreOnScreen(shown.cancel));
  const auto end = std::chrono::steady_clock::now() + 2s;
  while (!popup->IsCancelled() && std::chrono::steady_clock::now() < end) {
    popup->SetProgress(30, wxEmptyString);
  }
  EXPECT_TRUE(popup->IsCancelled());
  EXPECT_FALSE(shown.cancel->IsEnabled());
  EXPECT_TRUE(popup->IsShown());  // Cancel only raises the flag; the workflow ends the popup
  EXPECT_EQ(shown.Status(), "Downloading Zentrivo Installer...");
  EXPECT_EQ(shown.Percent(), "30%");

  // From now on every step text shows that the request is being cancelled.
  popup->SetProgress(31, "Downloading Zentrivo Installer...");
  EXPECT_EQ(shown.Status(), "Cancelling... Downloading Zentrivo Installer...");
  popup->SetProgress(31, "Validating Zip File...");
  EXPECT_EQ(shown.Status(), "Cancelling... Validating Zip File...");
  EXPECT_EQ(shown.Percent(), "31%");

  // Pressed again, the disabled button does nothing; the flag stays.
  uitest::ClickFromOutside(uitest::CentreOnScreen(shown.cancel));
  popup->SetProgress(31, wxEmptyString);
  EXPECT_TRUE(popup->IsCancelled());
}

TEST(ProgressPopupTest, AClickMadeWhileANewValueIsPaintedStillCounts) {
  ParentFrame parent;
  ShownProgressPopup shown(parent.Get());
  ProgressPopup* popup = shown.popup;
  ASSERT_NE(shown.bar, nullptr);
  ASSERT_NE(shown.cancel, nullptr);
  // The pointer rests on Cancel, so a press and release there make a click.
  uitest::MoveMouseTo(uitest::CentreOnScreen(shown.cancel));

  // The click comes in while the call paints the new value, after it let the pending
  // input through.
  bool clicked = false;
  shown.bar->Bind(wxEVT_PAINT, [&clicked](wxPaintEvent& event) {
    if (!clicked) {
      clicked = true;
      wxUIActionSimulator().MouseClick();
    }
    event.Skip();
  });
  popup->SetProgress(40, "Downloading Zentrivo Installer...");
  EXPECT_TRUE(clicked);
  const auto end = std::chrono::steady_clock::now() + 2s;
  while (!popup->IsCancelled() && std::chrono::steady_clock::now() < end) {
    popup->SetProgress(40, "Downloading Zentrivo Installer...");
  }
  EXPECT_TRUE(popup->IsCancelled());
}

// The launcher takes up a second start with a timer, also during a download. On Windows
// a timer message held back meanwhile was put back without its window (so it never
// fired), and holding it back took the message that came first instead: at times the
// click on Cancel.
TEST(ProgressPopupTest, TimersKeepRunningWhileTheWorkflowPollsThroughIt) {
  ParentFrame parent;
  ShownProgressPopup shown(parent.Get());
  ProgressPopup* popup = shown.popup;
  int ticks = 0;
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&ticks](wxTimerEvent&) { ++ticks; });
  timer.Start(50);

  // As the download poll does: SetProgress, then a short wait outside the event loop.
  const auto end = std::chrono::steady_clock::now() + 600ms;
  while (std::chrono::steady_clock::now() < end) {
    popup->SetProgress(30, "Downloading Zentrivo Installer...");
    std::this_thread::sleep_for(25ms);
  }
  timer.Stop();
  EXPECT_GE(ticks, 3);
}

TEST(ProgressPopupTest, ACancelPressedBeforeTheClosingCallStillCounts) {
  ParentFrame parent;
  ShownProgressPopup shown(parent.Get());
  ProgressPopup* popup = shown.popup;
  popup->SetProgress(100, "Launching Installer...");

  // The click waits in the queue while the last step runs; the call that closes the
  // popup is the first to let it through.
  uitest::ClickFromOutside(uitest::CentreOnScreen(shown.cancel));
  std::this_thread::sleep_for(100ms);  // until the click has reached this program
  popup->SetProgress(101, wxEmptyString);
  EXPECT_TRUE(popup->IsCancelled());
  EXPECT_FALSE(popup->IsShown());
}
