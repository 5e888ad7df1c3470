// The flat button under real key presses: Enter and Space click it, Tab moves the focus
// between buttons, and the focus ring shows on the focused button only.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/GuiTestSupport.h"
#include "tests/support/WindowsSkip.h"
#include "tests/ui/controls/BrandFrame.h"
#include "ui/controls/FlatButton.h"
#include "ui/controls/KeyboardNavigation.h"
#include "ui/look/Palette.h"

namespace {

using namespace std::chrono_literals;

// A frame with three buttons in a row (the middle one disabled when asked), the keys of a
// window bound on it, and the X input focus, as the window manager gives it to the window
// the user works in. Counts the clicks of each button and the Escapes.
class KeyFrame {
 public:
  explicit KeyFrame(bool middleDisabled = false) {
    panel_ = CreateBrandFrame("FlatButtonKeyboardTest", wxPoint(60, 60), wxSize(480, 120));
    frame_ = static_cast<wxFrame*>(panel_->GetParent());
    const char* labels[] = {"One", "Two", "Three"};
    for (int i = 0; i < 3; ++i) {
      auto* button = new FlatButton(panel_, 100 + i, labels[i], i == 0 ? Primary : Secondary,
                                    wxPoint(24 + 144 * i, 47));
      panel_->Bind(EVT_FLATBUTTON_CLICKED, [this, i](wxCommandEvent&) { ++clicks_[i]; },
                   100 + i);
      buttons_.push_back(button);
    }
    if (middleDisabled) buttons_[1]->Disable();
    keyboard::HandleNavigationKeys(frame_, [this] { ++escapes_; });
    frame_->Show();
    testsupport::PumpUntil([this] { return buttons_[2]->IsShownOnScreen(); });
    frame_->Raise();  // no window manager under Xvfb: GTK sets the X input focus itself
    testsupport::PumpUntil([this] { return frame_->IsActive(); }, 3000ms);
  }
  ~KeyFrame() {
    frame_->Destroy();
    testsupport::PumpFor(30ms);
  }
  KeyFrame(const KeyFrame&) = delete;
  KeyFrame& operator=(const KeyFrame&) = delete;

  FlatButton* Button(int i) const { return buttons_[i]; }
  int Clicks(int i) const { return clicks_[i]; }
  int Escapes() const { return escapes_; }
  bool IsActive() const { return frame_->IsActive(); }

  // The index of the focused button, -1 for none of them.
  int Focused() const {
    for (int i = 0; i < 3; ++i) {
      if (buttons_[i]->HasFocus()) return i;
    }
    return -1;
  }

 private:
  wxFrame* frame_ = nullptr;
  wxPanel* panel_ = nullptr;
  std::vector<FlatButton*> buttons_;
  int clicks_[3] = {0, 0, 0};
  int escapes_ = 0;
};

void Press(int keyCode, int modifiers = wxMOD_NONE) {
  wxUIActionSimulator().Char(keyCode, modifiers);
  testsupport::PumpFor(80ms);
}

std::string Rgb(const wxColour& colour) {
  return colour.GetAsString(wxC2S_HTML_SYNTAX).Lower().ToStdString();
}

wxColour Pixel(const wxImage& image, int x, int y) {
  return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

wxImage Shot(FlatButton* button) {
  button->Refresh();
  button->Update();
  testsupport::PumpFor(100ms);
  return testsupport::CaptureWindow(button);
}

// Points on the ring, clear of the label: the middle of the left and right ends and of
// the top and bottom edges, each 2 pixels in.
std::vector<wxPoint> RingPoints(const wxSize& size) {
  const int w = size.GetWidth();
  const int h = size.GetHeight();
  return {{2, h / 2}, {w - 3, h / 2}, {w / 2, 2}, {w / 2, h - 3}};
}

}  // namespace

TEST(FlatButtonKeyboardTest, TabAndShiftTabGoRoundTheEnabledButtons) {
  const struct {
    const char* what;
    bool middleDisabled;
    std::vector<int> keys;  // +1 Tab, -1 Shift+Tab
    std::vector<int> focused;
  } cases[] = {
      {"forward, round", false, {1, 1, 1}, {1, 2, 0}},
      {"backward, round", false, {-1, -1, -1}, {2, 1, 0}},
      {"there and back", false, {1, 1, -1}, {1, 2, 1}},
      {"disabled button skipped", true, {1, 1, -1}, {2, 0, 2}},
  };
  for (const auto& run : cases) {
    SCOPED_TRACE(run.what);
    KeyFrame frame(run.middleDisabled);
    ASSERT_TRUE(frame.IsActive());
    frame.Button(0)->SetFocusFromKbd();
    testsupport::PumpUntil([&] { return frame.Focused() == 0; });
    for (size_t i = 0; i < run.keys.size(); ++i) {
      Press(WXK_TAB, run.keys[i] > 0 ? wxMOD_NONE : wxMOD_SHIFT);
      testsupport::PumpUntil([&] { return frame.Focused() == run.focused[i]; }, 2000ms);
      EXPECT_EQ(frame.Focused(), run.focused[i]) << "after key " << i;
    }
    EXPECT_EQ(frame.Clicks(0) + frame.Clicks(1) + frame.Clicks(2), 0);
  }
}

TEST(FlatButtonKeyboardTest, EnterAndSpaceClickTheFocusedButtonOnly) {
  const struct {
    const char* what;
    int key;
  } cases[] = {{"Enter", WXK_RETURN}, {"Space", WXK_SPACE}, {"keypad Enter", WXK_NUMPAD_ENTER}};
  for (const auto& run : cases) {
    SCOPED_TRACE(run.what);
    if (run.key == WXK_NUMPAD_ENTER) {
      SKIP_ON_WINDOWS("wxMSW's input simulator has no key for keypad Enter");
    }
    KeyFrame frame;
    frame.Button(1)->SetFocusFromKbd();
    testsupport::PumpUntil([&] { return frame.Focused() == 1; });
    Press(run.key);
    testsupport::PumpUntil([&] { return frame.Clicks(1) == 1; }, 2000ms);
    EXPECT_EQ(frame.Clicks(0), 0);
    EXPECT_EQ(frame.Clicks(1), 1);
    EXPECT_EQ(frame.Clicks(2), 0);
    // Other keys do nothing; Escape goes to the window.
    Press('a');
    Press(WXK_ESCAPE);
    testsupport::PumpUntil([&] { return frame.Escapes() == 1; }, 2000ms);
    EXPECT_EQ(frame.Clicks(1), 1);
    EXPECT_EQ(frame.Escapes(), 1);
  }
}

TEST(FlatButtonKeyboardTest, ADisabledButtonIsNeverClickedByKeys) {
  KeyFrame frame;
  frame.Button(0)->SetFocusFromKbd();
  testsupport::PumpUntil([&] { return frame.Focused() == 0; });
  // Disabled while it has the focus, as the panels do when a request starts.
  frame.Button(0)->Disable();
  for (int key : {WXK_RETURN, WXK_SPACE}) Press(key);
  frame.Button(0)->Click();
  testsupport::PumpFor(150ms);
  EXPECT_EQ(frame.Clicks(0), 0);
  frame.Button(0)->Enable();
  frame.Button(0)->Click();
  EXPECT_EQ(frame.Clicks(0), 1);
}

TEST(FlatButtonKeyboardTest, TheFocusRingShowsOnTheFocusedButtonOnly) {
  for (FlatButtonStyle style : {Primary, Secondary}) {
    SCOPED_TRACE(style == Primary ? "Primary" : "Secondary");
    KeyFrame frame;
    FlatButton* button = frame.Button(style == Primary ? 0 : 1);
    const wxColour pill = ButtonColourTable[style].normalBackground;
    // The pills in their normal look: the pointer is off the frame, wherever an earlier
    // test left it.
    wxUIActionSimulator().MouseMove(wxGetTopLevelParent(button)->GetScreenRect().GetBottomRight() +
                                    wxPoint(40, 40));
    testsupport::PumpFor(std::chrono::milliseconds(60));
    frame.Button(2)->SetFocusFromKbd();  // the window gives its first button the focus
    testsupport::PumpUntil([&] { return frame.Focused() == 2; });
    const wxImage before = Shot(button);
    for (const wxPoint& at : RingPoints(before.GetSize())) {
      EXPECT_EQ(Rgb(Pixel(before, at.x, at.y)), Rgb(pill)) << at.x << "," << at.y;
    }

    button->SetFocusFromKbd();
    testsupport::PumpUntil([&] { return button->HasFocus(); });
    EXPECT_TRUE(button->ShowsFocusRing());
    const wxImage focused = Shot(button);
    testsupport::SaveScreenshot(button, testsupport::ScreenshotFolder() + "/flat_button_focus_" +
                                            (style == Primary ? "primary" : "secondary") +
                                            ".png");
    for (const wxPoint& at : RingPoints(focused.GetSize())) {
      EXPECT_EQ(Rgb(Pixel(focused, at.x, at.y)), Rgb(ColourFocusRing)) << at.x << "," << at.y;
    }
    // The outermost pixel of the pill keeps its colour: the ring stays inside the button.
    const int middle = focused.GetHeight() / 2;
    EXPECT_EQ(Rgb(Pixel(focused, 0, middle)), Rgb(Pixel(before, 0, middle)));

    // Focus elsewhere: the button looks exactly as before it had the focus.
    frame.Button(2)->SetFocusFromKbd();
    testsupport::PumpUntil([&] { return !button->HasFocus(); });
    const wxImage after = Shot(button);
    ASSERT_EQ(after.GetSize(), before.GetSize());
    EXPECT_TRUE(memcmp(after.GetData(), before.GetData(),
                       static_cast<size_t>(before.GetWidth() * before.GetHeight() * 3)) == 0);
  }
}

TEST(FlatButtonKeyboardTest, TheRingGoesWithTheMouseAndComesBackWithTheKeyboard) {
  KeyFrame frame;
  FlatButton* button = frame.Button(0);
  button->SetFocusFromKbd();
  testsupport::PumpUntil([&] { return button->HasFocus(); });
  ASSERT_TRUE(button->ShowsFocusRing());

  wxUIActionSimulator mouse;
  mouse.MouseMove(button->GetScreenRect().GetPosition() + wxPoint(30, 13));
  testsupport::PumpFor(60ms);
  mouse.MouseClick();
  testsupport::PumpUntil([&] { return frame.Clicks(0) == 1; }, 2000ms);
  EXPECT_EQ(frame.Clicks(0), 1);
  EXPECT_FALSE(button->ShowsFocusRing());

  Press(WXK_SPACE);  // the keyboard again: the ring shows where the focus is
  testsupport::PumpUntil([&] { return frame.Clicks(0) == 2; }, 2000ms);
  EXPECT_TRUE(button->ShowsFocusRing());
  mouse.MouseMove(wxPoint(5, 5));
  testsupport::PumpFor(60ms);
}
