// Helpers for GUI tests: they run inside the wx application that gui_test_main starts,
// in the one Xvfb of the test command.
#pragma once

#include <chrono>
#include <functional>
#include <string>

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

}  // namespace testsupport
