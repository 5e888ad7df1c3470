// The flat button under real mouse input: the notifications it sends, its colours in
// each look, and its size.
#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/GuiTestSupport.h"
#include "tests/ui/controls/BrandFrame.h"
#include "ui/controls/FlatButton.h"
#include "ui/look/BrandFont.h"
#include "ui/look/Palette.h"

namespace {

using namespace std::chrono_literals;

// The only id the panel's handlers listen to, so notifications from any other window are never
// recorded.
constexpr int kButtonId = 4711;

// Raw event type numbers: the frame binds every type from 1 to 5 and records each event's
// GetEventType(), so the recorded and expected lists are compared in these values.
constexpr int kReleased = 1;
constexpr int kEnter = 2;
constexpr int kPressed = 3;
constexpr int kLeave = 4;
constexpr int kClicked = 5;

// A frame holding one button, recording the notifications the button sends.
class ButtonFrame {
 public:
  ButtonFrame(const wxString& label, FlatButtonStyle style) {
    panel_ = CreateBrandFrame("FlatButtonTest", wxPoint(40, 40), wxSize(360, 160));
    frame_ = panel_->GetParent();
    button_ = new FlatButton(panel_, kButtonId, label, style, wxPoint(120, 60));
    // Bound on the panel rather than the button, so a notification is recorded only after it
    // travels up from the button to its parent; each handler also checks that the sender is this
    // button.
    for (int type = 1; type <= 5; ++type) {
      panel_->Bind(wxEventTypeTag<wxCommandEvent>(type),
                   [this](wxCommandEvent& event) {
                     EXPECT_EQ(event.GetEventObject(), button_);
                     events_.push_back(event.GetEventType());
                   },
                   kButtonId);
    }
    frame_->Show();
    testsupport::PumpUntil([this] { return button_->IsShownOnScreen(); });
    // Start with the pointer outside the frame, whatever an earlier test left behind. A
    // button shown under the pointer hears it leave; Windows tells that late (by a timer).
    wxUIActionSimulator().MouseMove(wxPoint(5, 5));
    // Waits up to a second for the leave; if no event came at all it stops at once. The extra 150
    // ms catches late arrivals, and clearing afterwards leaves each test only its own
    // notifications.
    testsupport::PumpUntil([this] { return events_.empty() || events_.back() == kLeave; },
                           1000ms);
    testsupport::PumpFor(150ms);
    events_.clear();
  }
  ~ButtonFrame() {
    // Destroy only schedules the deletion; pumping lets it happen before the next test builds its
    // frame.
    frame_->Destroy();
    testsupport::PumpFor(30ms);
  }
  ButtonFrame(const ButtonFrame&) = delete;
  ButtonFrame& operator=(const ButtonFrame&) = delete;

  FlatButton* Button() const { return button_; }
  const std::vector<int>& Events() const { return events_; }
  // (30, 13) lies inside the 26-pixel-high button on its middle row; 60 pixels to its left lies on
  // the panel inside the frame, since the button sits at x 120 and the frame is 360 wide.
  wxPoint OnButton() const { return button_->GetScreenRect().GetPosition() + wxPoint(30, 13); }
  wxPoint OffButton() const { return button_->GetScreenRect().GetPosition() + wxPoint(-60, 13); }
  // Reads a capture of the window, so the colour is what was really painted.
  wxColour CentrePixel() const {
    const wxImage image = testsupport::CaptureWindow(button_);
    const int x = image.GetWidth() / 2;
    const int y = image.GetHeight() / 2;
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
  }

 private:
  wxWindow* frame_ = nullptr;
  wxPanel* panel_ = nullptr;
  FlatButton* button_ = nullptr;
  std::vector<int> events_;
};

std::string Rgb(const wxColour& colour) {
  return colour.GetAsString(wxC2S_CSS_SYNTAX).ToStdString();
}

enum class Step { MoveOn, MoveOff, MoveWithin, Press, Release, Disable };

// Runs one mouse step and lets the X server deliver it.
void RunStep(wxUIActionSimulator& mouse, const ButtonFrame& frame, Step step) {
  switch (step) {
    case Step::MoveOn:
      mouse.MouseMove(frame.OnButton());
      break;
    case Step::MoveOff:
      mouse.MouseMove(frame.OffButton());
      break;
    case Step::MoveWithin:
      // Adds (20, 2) to the on-button point, giving (50, 15) from the button's corner: still
      // inside it, so this is motion without leaving.
      mouse.MouseMove(frame.OnButton() + wxPoint(20, 2));
      break;
    case Step::Press:
      mouse.MouseDown();
      break;
    case Step::Release:
      mouse.MouseUp();
      break;
    case Step::Disable:
      frame.Button()->Disable();
      break;
  }
  // Every step, Disable included, is followed by 60 ms of pumping, so the button has handled it
  // before the next step runs.
  testsupport::PumpFor(60ms);
}

// A space-separated string, so a failure prints both whole sequences instead of a single differing
// element.
std::string Describe(const std::vector<int>& events) {
  std::string text;
  for (int type : events) text += std::to_string(type) + " ";
  return text;
}

}  // namespace

TEST(FlatButtonTest, MouseSequencesSendTheirNotificationsInOrder) {
  const struct {
    const char* what;
    std::vector<Step> steps;
    // The lists expect only what the button should report: nothing when disabled, and kPressed and
    // kReleased never follow a press that began off the button.
    std::vector<int> expected;
  } cases[] = {
      {"click", {Step::MoveOn, Step::Press, Step::Release},
       {kEnter, kPressed, kReleased, kClicked}},
      {"pass over", {Step::MoveOn, Step::MoveOff}, {kEnter, kLeave}},
      {"press outside, release on it", {Step::Press, Step::MoveOn, Step::Release},
       {kEnter, kClicked}},
      {"press on it, release outside", {Step::MoveOn, Step::Press, Step::MoveOff, Step::Release},
       {kEnter, kPressed, kReleased, kLeave}},
      {"press on it, leave, come back, release",
       {Step::MoveOn, Step::Press, Step::MoveOff, Step::MoveOn, Step::Release},
       {kEnter, kPressed, kReleased, kLeave, kEnter, kClicked}},
      {"press outside, cross it, release outside",
       {Step::Press, Step::MoveOn, Step::MoveOff, Step::Release}, {kEnter, kLeave}},
      {"move again after a click",
       {Step::MoveOn, Step::Press, Step::Release, Step::MoveWithin},
       {kEnter, kPressed, kReleased, kClicked, kEnter}},
      {"disabled", {Step::Disable, Step::MoveOn, Step::Press, Step::Release, Step::MoveOff}, {}},
  };
  for (const auto& sequence : cases) {
    SCOPED_TRACE(sequence.what);
    ButtonFrame frame("Start", Primary);
    wxUIActionSimulator mouse;
    // Each sequence starts with the pointer beside the button, so a leading Press happens outside
    // it.
    mouse.MouseMove(frame.OffButton());
    testsupport::PumpFor(60ms);
    for (Step step : sequence.steps) RunStep(mouse, frame, step);
    // X delivers in order but late under load: wait for the expected count, then a while
    // longer for extra events that must not come.
    testsupport::PumpUntil([&] { return frame.Events().size() >= sequence.expected.size(); },
                           3000ms);
    testsupport::PumpFor(150ms);
    EXPECT_EQ(Describe(frame.Events()), Describe(sequence.expected));
  }
}

TEST(FlatButtonTest, EachLookPaintsItsBackgroundColour) {
  for (FlatButtonStyle style : {Primary, Secondary}) {
    SCOPED_TRACE(style == Primary ? "Primary" : "Secondary");
    const ButtonColours& colours = ButtonColourTable[style];
    ButtonFrame frame("", style);  // no label over the centre pixel
    wxUIActionSimulator mouse;
    // Update flushes pending paints; the captured centre is then polled for up to 3 s, and its CSS
    // string is returned so a mismatch prints the colour actually seen.
    auto centreBecomes = [&](const wxColour& expected) {
      frame.Button()->Update();
      testsupport::PumpUntil([&] { return frame.CentrePixel() == expected; }, 3000ms);
      return Rgb(frame.CentrePixel());
    };

    EXPECT_EQ(centreBecomes(colours.normalBackground), Rgb(colours.normalBackground));
    mouse.MouseMove(frame.OnButton());
    EXPECT_EQ(centreBecomes(colours.hoverBackground), Rgb(colours.hoverBackground));
    mouse.MouseDown();
    EXPECT_EQ(centreBecomes(colours.pressedBackground), Rgb(colours.pressedBackground));
    // Disabled wins over hover and pressed.
    frame.Button()->Disable();
    EXPECT_EQ(centreBecomes(colours.disabledBackground), Rgb(colours.disabledBackground));
    // Releases the button held down since MouseDown, so the pressed pointer does not carry into
    // the next style.
    mouse.MouseUp();
    testsupport::PumpFor(60ms);
  }
}

TEST(FlatButtonTest, LabelIsDrawnInTheLooksTextColour) {
  // The label pixel that differs most from the pill is (nearly) the text colour.
  auto inkColour = [](FlatButton* button, const wxColour& background) {
    button->Refresh();
    button->Update();
    testsupport::PumpFor(100ms);
    const wxImage image = testsupport::CaptureWindow(button);
    wxColour ink = background;
    int best = -1;
    // Scans rows 6 to 19 and skips 20 pixels at each end to stay within the label area. Because
    // best starts at -1, the first pixel scanned is taken even when it matches the background.
    for (int y = 6; y < 20; ++y) {
      for (int x = 20; x < image.GetWidth() - 20; ++x) {
        const int distance = std::abs(image.GetRed(x, y) - background.Red()) +
                             std::abs(image.GetGreen(x, y) - background.Green()) +
                             std::abs(image.GetBlue(x, y) - background.Blue());
        if (distance > best) {
          best = distance;
          ink = wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
        }
      }
    }
    return ink;
  };
  // A pixel counts as near when its channel differences add up to 24 or less. This allows for
  // anti-aliased glyph pixels that never reach the pure text colour: being 8 off in each channel
  // still passes.
  auto near = [](const wxColour& a, const wxColour& b) {
    return std::abs(a.Red() - b.Red()) + std::abs(a.Green() - b.Green()) +
               std::abs(a.Blue() - b.Blue()) <= 24;
  };
  for (FlatButtonStyle style : {Primary, Secondary}) {
    const ButtonColours& colours = ButtonColourTable[style];
    ButtonFrame frame("Download", style);
    const wxColour normal = inkColour(frame.Button(), colours.normalBackground);
    EXPECT_TRUE(near(normal, colours.normalText)) << normal.GetAsString().utf8_str();
    frame.Button()->Disable();
    // Disabling changes the label colour as well, so its ink is measured against the disabled
    // background.
    const wxColour disabled = inkColour(frame.Button(), colours.disabledBackground);
    EXPECT_TRUE(near(disabled, colours.disabledText)) << disabled.GetAsString().utf8_str();
  }
}

TEST(FlatButtonTest, WidthFollowsTheLabelAboveTheMinimum) {
  std::unique_ptr<wxFont> font(CreateBrandFont(14));
  wxBitmap scratch(1, 1);
  wxMemoryDC dc(scratch);
  dc.SetFont(*font);
  const wxString longLabel = "Download and install the update now";
  const int longWidth = dc.GetTextExtent(longLabel).GetWidth();
  // The label is measured with the 14-pixel brand font. It must be longer than 80 pixels, so that
  // 80 + 32 = 112 is exceeded and this case really tests growth past the minimum width.
  ASSERT_GT(longWidth, 80);

  const struct {
    wxString label;
    int width;
  } cases[] = {{"Start", 112}, {"", 112}, {"Cancel", 112}, {longLabel, longWidth + 32}};
  for (const auto& button : cases) {
    ButtonFrame frame(button.label, Secondary);
    // Client, best and minimum client sizes must all report the same size.
    EXPECT_EQ(frame.Button()->GetClientSize(), wxSize(button.width, 26)) << button.label;
    EXPECT_EQ(frame.Button()->GetBestSize(), wxSize(button.width, 26)) << button.label;
    EXPECT_EQ(frame.Button()->GetMinClientSize(), wxSize(button.width, 26)) << button.label;
  }
}
