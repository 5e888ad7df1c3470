// Dragging the frameless window by its header, with real mouse input.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <wx/msw/wrapwin.h>  // windows.h as the toolkit includes it
#else
#include <gtk/gtk.h>
#endif
#include <wx/display.h>
#include <wx/uiaction.h>

#include <chrono>

#include "app/LauncherEvents.h"
#include "tests/ui/windows/MainWindowFixture.h"
#include "ui/popups/ErrorPopup_CheckInstall.h"

namespace {

using namespace std::chrono_literals;

// A point on the header's own surface, away from the logo and the close button.
const wxPoint kOnHeader(400, 25);

class MainWindowDragTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    start = window->GetPosition();
  }

  // Where the window really is on the X screen.
  wxPoint OnScreen() const { return header->ClientToScreen(wxPoint(0, 0)); }

  // Waits until the window stands at the position (the X server moves it asynchronously).
  bool SettlesAt(const wxPoint& position) {
    testsupport::PumpUntil(
        [&] { return window->GetPosition() == position && OnScreen() == position; }, 1000ms);
    testsupport::PumpFor(50ms);
    return window->GetPosition() == position && OnScreen() == position;
  }

  // The pointer to exactly this point. The toolkit's simulator scales it to the system's
  // 0..65535 range for Windows' truncation, but Wine rounds and lands a pixel off for some
  // points; a quarter into the pixel is the same pixel either way.
  void PointerTo(const wxPoint& screen) {
#ifdef _WIN32
    auto normalised = [](int at, int size) {
      return static_cast<LONG>((at + 0.25) * 65536.0 / size);
    };
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    input.mi.dx = normalised(screen.x, GetSystemMetrics(SM_CXSCREEN));
    input.mi.dy = normalised(screen.y, GetSystemMetrics(SM_CYSCREEN));
    ASSERT_EQ(SendInput(1, &input, sizeof(input)), 1u);
#else
    mouse.MouseMove(screen);
#endif
  }

  void Press(const wxPoint& screen) {
    PointerTo(screen);
    testsupport::PumpFor(60ms);
    mouse.MouseDown();
    testsupport::PumpFor(60ms);
  }

  void MoveTo(const wxPoint& screen) {
    PointerTo(screen);
    testsupport::PumpFor(100ms);
  }

  void Release() {
    mouse.MouseUp();
    testsupport::PumpFor(60ms);
  }

  wxUIActionSimulator mouse;
  wxPoint start;
};

}  // namespace

TEST_F(MainWindowDragTest, TheHeaderDragsTheWindowExceptNearTheBottomOfTheDisplay) {
  const int displayHeight = wxDisplay(0u).GetGeometry().GetHeight();
  // The top edge may come down to 100 pixels above the bottom of the display, no further.
  const int lowestTop = displayHeight - 100;
  const struct {
    const char* what;
    wxPoint by;
    bool moves;
  } drags[] = {
      {"right and down", wxPoint(100, 50), true},
      {"left, partly off the screen", wxPoint(-start.x - 150, 0), true},
      {"up, partly off the screen", wxPoint(0, -start.y - 20), true},
      {"down to the lowest allowed top", wxPoint(30, lowestTop - start.y), true},
      {"one pixel lower", wxPoint(30, lowestTop - start.y + 1), false},
      {"far down", wxPoint(0, lowestTop - start.y + 60), false},
  };
  for (const auto& drag : drags) {
    SCOPED_TRACE(drag.what);
    window->Move(start);
    ASSERT_TRUE(SettlesAt(start));
    const wxPoint from = header->ClientToScreen(kOnHeader);
    Press(from);
    MoveTo(from + drag.by);
    Release();
    EXPECT_TRUE(SettlesAt(drag.moves ? start + drag.by : start)) << window->GetPosition().x
                                                                  << "," << window->GetPosition().y;
    EXPECT_FALSE(header->HasCapture());
  }
}

TEST_F(MainWindowDragTest, OnlyTheHeadersOwnSurfaceStartsADrag) {
  const wxStaticBitmap* logo = uitest::ChildrenOf<wxStaticBitmap>(header).at(0);
  const struct {
    const char* what;
    wxPoint at;
  } presses[] = {
      {"logo", uitest::CentreOnScreen(logo)},
      {"close button", uitest::CentreOnScreen(closeButton)},
      {"background picture", window->ClientToScreen(wxPoint(400, 200))},
      {"panel", window->ClientToScreen(wxPoint(400, 420))},
  };
  for (const auto& press : presses) {
    SCOPED_TRACE(press.what);
    Press(press.at);
    MoveTo(press.at + wxPoint(60, 40));
    Release();
    EXPECT_TRUE(SettlesAt(start));
  }
}

TEST_F(MainWindowDragTest, APressRightAfterAnotherStartsADragToo) {
  // A second press soon after the first, at the same point: the system takes the two for
  // a double click.
  const wxPoint from = header->ClientToScreen(kOnHeader);
  Press(from);
  Release();
  Press(from);
  MoveTo(from + wxPoint(-60, 30));
  Release();
  EXPECT_TRUE(SettlesAt(start + wxPoint(-60, 30)));
  EXPECT_FALSE(header->HasCapture());
}

TEST_F(MainWindowDragTest, ASecondPressWhileDraggingKeepsTheFirstAnchor) {
  const wxPoint from = header->ClientToScreen(kOnHeader);
  Press(from);
  MoveTo(from + wxPoint(40, 10));
  ASSERT_TRUE(SettlesAt(start + wxPoint(40, 10)));
  ASSERT_TRUE(header->HasCapture());

  // A button can only go down once on a real mouse, so the second press is sent to the
  // header directly, at another point of it.
  wxMouseEvent secondPress(wxEVT_LEFT_DOWN);
  secondPress.SetPosition(wxPoint(100, 10));
  secondPress.SetEventObject(header);
  header->GetEventHandler()->ProcessEvent(secondPress);

  MoveTo(from + wxPoint(80, 40));
  EXPECT_TRUE(SettlesAt(start + wxPoint(80, 40)));
  Release();
  EXPECT_FALSE(header->HasCapture());
}

TEST_F(MainWindowDragTest, LosingTheMouseCaptureEndsTheDrag) {
  const wxPoint from = header->ClientToScreen(kOnHeader);
  Press(from);
  MoveTo(from + wxPoint(30, 20));
  ASSERT_TRUE(SettlesAt(start + wxPoint(30, 20)));
  ASSERT_TRUE(header->HasCapture());

  // Another window takes the pointer grab, as another program or a menu would.
  auto* other = new wxFrame(nullptr, wxID_ANY, "other", wxPoint(0, 0), wxSize(40, 40),
                            wxBORDER_NONE);
  other->Show();
  testsupport::PumpUntil([other] { return other->IsShownOnScreen(); });
#ifdef _WIN32
  // Past the toolkit: the system tells the old capture's window at once.
  SetCapture(static_cast<HWND>(other->GetHandle()));
  MoveTo(from + wxPoint(31, 21));
  testsupport::PumpUntil([this] { return !header->HasCapture(); }, 1000ms);
  EXPECT_FALSE(header->HasCapture());
  ReleaseCapture();
#else
  GdkWindow* otherWindow = gtk_widget_get_window(static_cast<GtkWidget*>(other->GetHandle()));
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  ASSERT_EQ(gdk_seat_grab(seat, otherWindow, GDK_SEAT_CAPABILITY_ALL_POINTING, FALSE, nullptr,
                          nullptr, nullptr, nullptr),
            GDK_GRAB_SUCCESS);
  // GDK tells the old grab's window once the next pointer event arrives.
  MoveTo(from + wxPoint(31, 21));
  testsupport::PumpUntil([this] { return !header->HasCapture(); }, 1000ms);
  EXPECT_FALSE(header->HasCapture());
  gdk_seat_ungrab(seat);
#endif
  testsupport::PumpFor(50ms);

  // The button is still down, but the window no longer follows the mouse.
  MoveTo(from + wxPoint(120, 60));
  Release();
  EXPECT_TRUE(SettlesAt(start + wxPoint(30, 20)));
  // Nor does it when the mouse passes over the header again; a new drag starts afresh.
  const wxPoint again = header->ClientToScreen(kOnHeader);
  MoveTo(again + wxPoint(5, 3));
  EXPECT_TRUE(SettlesAt(start + wxPoint(30, 20)));
  Press(again);
  MoveTo(again + wxPoint(50, 0));
  Release();
  EXPECT_TRUE(SettlesAt(start + wxPoint(80, 20)));
  uitest::DestroyAndWait(other);
}

TEST_F(MainWindowDragTest, APopupStaysCentredOnTheDraggedWindow) {
  Report(EVT_CHECK_FAILED);
  const auto popups = uitest::TopLevelWindowsOf<ErrorPopup_CheckInstall>();
  ASSERT_EQ(popups.size(), 1u);
  wxWindow* popup = popups[0];
  testsupport::PumpUntil([popup] { return popup->IsShownOnScreen(); });
  const wxPoint offset(124, 145);  // (728 - 480) / 2, (538 - 248) / 2
  EXPECT_EQ(popup->GetPosition(), start + offset);

  const wxPoint from = header->ClientToScreen(kOnHeader);
  Press(from);
  MoveTo(from + wxPoint(-70, 35));
  MoveTo(from + wxPoint(-140, 70));
  Release();
  ASSERT_TRUE(SettlesAt(start + wxPoint(-140, 70)));
  EXPECT_EQ(popup->GetPosition(), start + wxPoint(-140, 70) + offset);
  testsupport::PumpFor(100ms);
  EXPECT_EQ(popup->GetScreenPosition(), start + wxPoint(-140, 70) + offset);
}
