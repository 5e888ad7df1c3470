#include "tests/ui/WindowTestSupport.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <wx/msw/wrapwin.h>  // windows.h as the toolkit includes it
#else
#include <gtk/gtk.h>
#endif
#include <wx/app.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <cstdint>
#include <cstdlib>
#include <set>

#include "app/ActionResult.h"
#include "app/LauncherEvents.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/TestSupport.h"

namespace uitest {

using namespace std::chrono_literals;

// Destroy on a top-level window only schedules the deletion, so both the running deletion and the
// scheduled one are checked; IsScheduledForDestruction takes a non-const pointer, hence the cast.
bool IsGoing(const wxWindow* window) {
  return window->IsBeingDeleted() ||
         wxTheApp->IsScheduledForDestruction(const_cast<wxWindow*>(window));
}

// Lowercased so a colour prints the same however it was set, for example "#FF8000" becomes
// "#ff8000".
std::string Rgb(const wxColour& colour) {
  return colour.GetAsString(wxC2S_HTML_SYNTAX).Lower().ToStdString();
}

// Returns an invalid colour outside the image or for a bad image, and Near never matches an
// invalid colour, so such pixels count as differing.
wxColour PixelAt(const wxImage& image, const wxPoint& at) {
  if (!image.IsOk() || at.x < 0 || at.y < 0 || at.x >= image.GetWidth() ||
      at.y >= image.GetHeight()) {
    return wxColour();
  }
  return wxColour(image.GetRed(at.x, at.y), image.GetGreen(at.x, at.y),
                  image.GetBlue(at.x, at.y));
}

bool Near(const wxColour& a, const wxColour& b, int tolerance) {
  return a.IsOk() && b.IsOk() && std::abs(a.Red() - b.Red()) <= tolerance &&
         std::abs(a.Green() - b.Green()) <= tolerance &&
         std::abs(a.Blue() - b.Blue()) <= tolerance;
}

// Refresh marks the window dirty, Update paints it now, and the pause lets the drawing reach the
// screen before the capture.
wxImage Screenshot(wxWindow* window) {
  window->Refresh();
  window->Update();
  testsupport::PumpFor(150ms);
  return testsupport::CaptureWindow(window);
}

// Without an alpha channel the picture is opaque; for example, alpha 128 over a channel value 255
// on ground 0 gives (255*128 + 0*127)/255 = 128, with integer division truncating.
wxColour Blend(const wxImage& picture, const wxPoint& at, const wxColour& ground) {
  const int alpha = picture.HasAlpha() ? picture.GetAlpha(at.x, at.y) : 255;
  auto mix = [alpha](int over, int under) { return (over * alpha + under * (255 - alpha)) / 255; };
  return wxColour(mix(picture.GetRed(at.x, at.y), ground.Red()),
                  mix(picture.GetGreen(at.x, at.y), ground.Green()),
                  mix(picture.GetBlue(at.x, at.y), ground.Blue()));
}

// The picture is read at the same relative (x, y) as the shot pixel at rect's origin plus (x, y),
// so the picture must be at least as large as rect.
int PixelsDifferingFromPicture(const wxImage& shot, const wxRect& rect, const wxImage& picture,
                               const wxColour& ground, int tolerance) {
  int differing = 0;
  for (int y = 0; y < rect.height; ++y) {
    for (int x = 0; x < rect.width; ++x) {
      const wxColour seen = PixelAt(shot, rect.GetPosition() + wxPoint(x, y));
      if (!Near(seen, Blend(picture, wxPoint(x, y), ground), tolerance)) ++differing;
    }
  }
  return differing;
}

void MoveMouseTo(const wxPoint& screen) {
  wxUIActionSimulator().MouseMove(screen);
  testsupport::PumpFor(60ms);
}

// The pauses between move, press and release let the toolkit see the pointer arrive before the
// button goes down.
void ClickAt(const wxPoint& screen) {
  wxUIActionSimulator mouse;
  mouse.MouseMove(screen);
  testsupport::PumpFor(60ms);
  mouse.MouseDown();
  testsupport::PumpFor(30ms);
  mouse.MouseUp();
  testsupport::PumpFor(60ms);
}

// Uses integer halves: a rect at (10, 20) of size 101x50 gives (60, 45).
wxPoint CentreOnScreen(const wxWindow* window) {
  const wxRect rect = window->GetScreenRect();
  return rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2);
}

// A failing xdotool is reported as a non-fatal expectation with its output, and the test goes on.
void ClickFromOutside(const wxPoint& screen) {
  const auto result = testsupport::RunProcess({"xdotool", "mousemove",
                                               std::to_string(screen.x),
                                               std::to_string(screen.y), "click", "1"});
  EXPECT_EQ(result.exitCode, 0) << result.output;
}

void PressKey(int keyCode, int modifiers) {
  wxUIActionSimulator().Char(keyCode, modifiers);
  testsupport::PumpFor(80ms);
}

void PressKeyFromOutside(const std::string& keyName) {
#ifdef _WIN32
  // A key from outside goes to the X input focus, which Wine moves to its foreground
  // window only some time after the activation: on a busy machine the key could reach
  // the previous window. The foreground window's own X window is given the focus first.
  const auto xWindow = reinterpret_cast<std::uintptr_t>(
      GetPropW(GetForegroundWindow(), L"__wine_x11_whole_window"));
  // The property is 0 when the window has no such X window; the focus step is then skipped.
  if (xWindow != 0) {
    const auto focus =
        testsupport::RunProcess({"xdotool", "windowfocus", "--sync", std::to_string(xWindow)});
    EXPECT_EQ(focus.exitCode, 0) << focus.output;
  }
#endif
  const auto result = testsupport::RunProcess({"xdotool", "key", keyName});
  EXPECT_EQ(result.exitCode, 0) << result.output;
}

bool GiveKeyboardFocus(wxTopLevelWindow* window) {
  window->Raise();  // without a window manager GTK sets the X input focus itself
#ifdef _WIN32
  // Raising only orders the window; Wine hands the X input focus to the foreground one.
  SetForegroundWindow(static_cast<HWND>(window->GetHandle()));
#endif
  // Returns false if the window is still not active after three seconds.
  return testsupport::PumpUntil([window] { return window->IsActive(); }, 3000ms);
}

// The thread starts in the initializer; done_ and doneAt_ are declared before thread_, so they are
// set up before the thread can write them. doneAt_ is written before done_, so once Done() is
// true, DoneAt() holds the time.
ClickLater::ClickLater(const wxPoint& screen)
    : thread_([this, screen] {
        ClickFromOutside(screen);
        doneAt_ = std::chrono::steady_clock::now().time_since_epoch().count();
        done_ = true;
      }) {}

// Blocks until xdotool has returned, so the object must not be destroyed where that wait could
// stall the test.
ClickLater::~ClickLater() { thread_.join(); }

std::chrono::steady_clock::time_point ClickLater::DoneAt() const {
  // The time is kept as a tick count because the atomic holds an integer; the count is turned back
  // into a time point here.
  return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(doneAt_));
}

// Each Bind is undone in the destructor with the same event, method and object, so the object must
// be destroyed while the application still exists.
FakeLauncher::FakeLauncher() {
  wxTheApp->Bind(EVT_START_ZENTRIVO, &FakeLauncher::OnStart, this);
  wxTheApp->Bind(EVT_DOWNLOAD_ZENTRIVO, &FakeLauncher::OnDownload, this);
  wxTheApp->Bind(EVT_RETRY_CHECK, &FakeLauncher::OnRetry, this);
}

FakeLauncher::~FakeLauncher() {
  wxTheApp->Unbind(EVT_START_ZENTRIVO, &FakeLauncher::OnStart, this);
  wxTheApp->Unbind(EVT_DOWNLOAD_ZENTRIVO, &FakeLauncher::OnDownload, this);
  wxTheApp->Unbind(EVT_RETRY_CHECK, &FakeLauncher::OnRetry, this);
}

// The sender passes a pointer to its ActionResult as client data; with no onStart set, the result
// is left as the sender made it.
void FakeLauncher::OnStart(wxCommandEvent& event) {
  ++starts;
  if (event.GetId() != 0) ++requestIdsNotZero;
  auto* result = static_cast<ActionResult*>(event.GetClientData());
  if (onStart) onStart(*result);
}

void FakeLauncher::OnDownload(wxCommandEvent& event) {
  ++downloads;
  if (event.GetId() != 0) ++requestIdsNotZero;
  auto* result = static_cast<ActionResult*>(event.GetClientData());
  if (onDownload) onDownload(*result);
}

void FakeLauncher::OnRetry(wxCommandEvent&) { ++retries; }

// The weak reference becomes null when the toolkit deletes the window; calling ProcessIdle on each
// poll runs the pending deletions.
bool WaitUntilDestroyed(const wxWeakRef<wxWindow>& watched, std::chrono::milliseconds limit) {
  // Deferred deletions happen when the event loop goes idle; the test pump does not idle.
  return testsupport::PumpUntil(
      [&] {
        wxTheApp->ProcessIdle();
        return watched.get() == nullptr;
      },
      limit);
}

bool AsksForWindowFrame(wxWindow* topLevelWindow) {
#ifdef _WIN32
  // Any of the border bits gets a frame drawn around the client area (Wine draws it itself).
  const auto window = static_cast<HWND>(topLevelWindow->GetHandle());
  // A style bit from either the normal or the extended style is enough for the window to count as
  // framed.
  const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
  const LONG_PTR extended = GetWindowLongPtrW(window, GWL_EXSTYLE);
  return (style & (WS_CAPTION | WS_BORDER | WS_DLGFRAME | WS_THICKFRAME)) != 0 ||
         (extended & (WS_EX_DLGMODALFRAME | WS_EX_CLIENTEDGE | WS_EX_STATICEDGE)) != 0;
#else
  auto* widget = static_cast<GtkWidget*>(topLevelWindow->GetHandle());
  return gtk_window_get_decorated(GTK_WINDOW(widget)) != FALSE;
#endif
}

void DestroyAndWait(wxWindow* window) {
  // The weak reference is taken while the window is alive, so it is still tracking the window when
  // Destroy runs.
  const wxWeakRef<wxWindow> watched(window);
  window->Destroy();
  EXPECT_TRUE(WaitUntilDestroyed(watched));
}

std::string ScreenshotPath(const std::string& name) {
  return testsupport::ScreenshotFolder() + "/" + name;
}

}  // namespace uitest
