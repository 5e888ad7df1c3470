// Helpers for GUI tests: they run inside the wx application that gui_test_main starts,
// in the one Xvfb of the test command.
#pragma once

#include <chrono>
#include <functional>
#include <string>

class wxFont;
class wxImage;
class wxWindow;

namespace testsupport {

// Runs the event loop until the condition holds or the time is up. X events arrive
// asynchronously, so tests wait for what they expect instead of sleeping.
bool PumpUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::milliseconds(5000));

// Runs the event loop for a while (to let pending paints and moves settle).
void PumpFor(std::chrono::milliseconds duration);

// Saves what the window shows on screen as a PNG; returns false on failure.
bool SaveScreenshot(wxWindow* window, const std::string& path);

// Where tests keep screenshots for people to look at (created on demand).
std::string ScreenshotFolder();

// What the window shows on screen right now, as far as it is on the screen (invalid
// image when nothing of it is), in device pixels.
wxImage CaptureWindow(wxWindow* window);

// The brand font registration of this test program. gui_test_main registers the font
// from the program's resources before any test runs, as the launcher does at start, so
// every GUI test draws with it; tests of the registration itself may drop and restore it.
void RegisterBrandFont();
void UnregisterBrandFont();

// The face the system really draws the font with, as Pango (GTK) or the font mapper
// (Windows) resolves it: family name and em size in pixels at the screen's resolution; the
// requested face name proves nothing when the face is missing.
struct ResolvedFace {
  std::string family;
  double pixelSize = 0;
};
ResolvedFace ResolveFace(const wxFont& font);

}  // namespace testsupport
