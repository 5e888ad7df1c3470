// Helpers for the tests of the main window, the panels and the popups: finding windows,
// reading pixels, real clicks, and handlers on the application object that stand in for
// the launcher's own.
#pragma once

#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

struct ActionResult;
class wxCommandEvent;

namespace uitest {

// The children of the window that are of type T, in creation order.
template <class T>
std::vector<T*> ChildrenOf(const wxWindow* window) {
  std::vector<T*> found;
  for (wxWindow* child : window->GetChildren()) {
    if (auto* typed = dynamic_cast<T*>(child)) found.push_back(typed);
  }
  return found;
}

// A window that has been destroyed but not yet deleted by the toolkit.
bool IsGoing(const wxWindow* window);

// The live top-level windows of type T (those already destroyed left out).
template <class T>
std::vector<T*> TopLevelWindowsOf() {
  std::vector<T*> found;
  for (wxWindow* window : wxTopLevelWindows) {
    auto* typed = dynamic_cast<T*>(window);
    if (typed != nullptr && !IsGoing(typed)) found.push_back(typed);
  }
  return found;
}

// "#rrggbb", readable in test messages.
std::string Rgb(const wxColour& colour);
wxColour PixelAt(const wxImage& image, const wxPoint& at);
// Each channel within the tolerance.
bool Near(const wxColour& a, const wxColour& b, int tolerance = 2);

// What the window shows on screen now, after its pending paints.
wxImage Screenshot(wxWindow* window);

// The picture as it looks over the ground colour (its transparency blended in).
wxColour Blend(const wxImage& picture, const wxPoint& at, const wxColour& ground);
// Pixels of the shot inside rect, relative to rect's origin, that differ by more than the
// tolerance from the picture blended over the ground.
int PixelsDifferingFromPicture(const wxImage& shot, const wxRect& rect, const wxImage& picture,
                               const wxColour& ground, int tolerance = 3);

// Real clicks from this process (wxUIActionSimulator: through the X server on GTK, the
// system's input queue on Windows). Use them from the test body: they let the toolkit
// handle the input before they return.
void MoveMouseTo(const wxPoint& screen);
void ClickAt(const wxPoint& screen);
wxPoint CentreOnScreen(const wxWindow* window);

// A real click made by another program (xdotool): this process sees it only when its event
// loop next runs, so it serves for clicks that the code under test must let through
// itself. Blocks until the X server has the click.
void ClickFromOutside(const wxPoint& screen);

// Real key presses from this process (wxUIActionSimulator, as the clicks above): down and
// up, with the modifiers (wxMOD_SHIFT, ...) held. The key goes to the window that has the
// X input focus.
void PressKey(int keyCode, int modifiers = 0);

// A real key press made by another program (xdotool, key names as "Escape", "shift+Tab"),
// for keys that the code under test must let through itself. Blocks until the X server has
// it.
void PressKeyFromOutside(const std::string& keyName);

// Makes the window the one with the X input focus, as the window manager does for the
// window the user works in (Xvfb has none); true once the toolkit reports it active.
bool GiveKeyboardFocus(wxTopLevelWindow* window);

// ClickFromOutside on a thread of its own, for a click during a long request.
class ClickLater {
 public:
  explicit ClickLater(const wxPoint& screen);
  ~ClickLater();
  ClickLater(const ClickLater&) = delete;
  ClickLater& operator=(const ClickLater&) = delete;
  bool Done() const { return done_; }
  // When the X server had the click.
  std::chrono::steady_clock::time_point DoneAt() const;

 private:
  std::atomic<bool> done_{false};
  std::atomic<long long> doneAt_{0};
  std::thread thread_;
};

// Handlers bound on the application object for the panels' requests, as the launcher binds
// its own: each request is counted and handed to the test's function, which fills the
// ActionResult the way the launcher would. Unbound again at the end of the test.
class FakeLauncher {
 public:
  FakeLauncher();
  ~FakeLauncher();
  FakeLauncher(const FakeLauncher&) = delete;
  FakeLauncher& operator=(const FakeLauncher&) = delete;

  std::function<void(ActionResult&)> onStart;
  std::function<void(ActionResult&)> onDownload;
  int starts = 0;
  int downloads = 0;
  int retries = 0;
  int requestIdsNotZero = 0;  // requests sent with an id other than 0

 private:
  void OnStart(wxCommandEvent& event);
  void OnDownload(wxCommandEvent& event);
  void OnRetry(wxCommandEvent& event);
};

// Runs the loop until the watched window is gone (deleted by the toolkit) or the time is
// up. Watch a window before the action that should destroy it: a pointer taken afterwards
// may already dangle.
bool WaitUntilDestroyed(const wxWeakRef<wxWindow>& watched,
                        std::chrono::milliseconds limit = std::chrono::milliseconds(3000));

// Destroys a window the test made and waits until the toolkit has deleted it.
void DestroyAndWait(wxWindow* window);

// Whether the window asks for a frame (title bar or border): from the window manager on GTK,
// where Xvfb has none to draw it, so screenshots cannot show it; from its style bits on
// Windows.
bool AsksForWindowFrame(wxWindow* topLevelWindow);

// The screenshot folder's path for a file name.
std::string ScreenshotPath(const std::string& name);

}  // namespace uitest
