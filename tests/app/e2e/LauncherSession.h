// One run of the launcher of the end-to-end tests as a separate process, in a launcher
// folder of its own, driven by real clicks (xdotool) in the test command's Xvfb. What it
// shows comes from its window report (see WindowReport.cpp).
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/app/AppTestSupport.h"
#include "tests/support/ChildProcess.h"

namespace e2e {

struct ShownWindow {
  std::string path;  // class names from the top-level window down, "/"-separated
  std::string name;
  bool shown = false;
  bool enabled = false;
  int x = 0, y = 0, width = 0, height = 0;
  std::string label;  // line breaks as "\n"
  std::string url;

  // The class of the window itself.
  std::string Class() const { return path.substr(path.rfind('/') + 1); }
  bool Under(const std::string& ancestorClass) const {
    return path.find(ancestorClass + "/") != std::string::npos;
  }
};

// The windows shown on screen right now.
class Screen {
 public:
  explicit Screen(std::vector<ShownWindow> windows) : windows_(std::move(windows)) {}

  const std::vector<ShownWindow>& Windows() const { return windows_; }
  // Shown windows of the class, in the order of the report; with `under`, only those
  // below a window of that class.
  std::vector<ShownWindow> All(const std::string& className, const std::string& under = "") const;
  std::optional<ShownWindow> Find(const std::string& className, const std::string& under = "") const;
  bool Has(const std::string& className) const { return Find(className).has_value(); }
  // All shown labels below a window of the class, line breaks made blanks, joined by " | ".
  std::string Texts(const std::string& under) const;
  // The flat buttons below the window of that class, left to right.
  std::vector<ShownWindow> Buttons(const std::string& under) const;
  // The first hyperlink below a window of that class.
  std::optional<ShownWindow> Link(const std::string& under) const;
  // The main window's close button (the header's native button).
  std::optional<ShownWindow> CloseButton() const;

 private:
  std::vector<ShownWindow> windows_;
};

class LauncherSession {
 public:
  // Copies the launcher of the end-to-end tests into the folder and starts it with the
  // folder's locations, the extra environment entries and the arguments.
  // At the end a program still running is stopped.
  LauncherSession(const apptest::AppFolder& folder, const std::vector<std::string>& env = {},
                  const std::vector<std::string>& args = {});
  LauncherSession(const LauncherSession&) = delete;
  LauncherSession& operator=(const LauncherSession&) = delete;

  // What the program shows, once the report has stood still for a moment (windows being
  // laid out move their children about).
  Screen Now() const;
  // Waits until the screen satisfies the condition.
  bool WaitFor(const std::function<bool(const Screen&)>& condition,
               std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
  bool WaitForShown(const std::string& className,
                    std::chrono::milliseconds limit = std::chrono::seconds(20)) const;

  // A real click in the middle of the window.
  void Click(const ShownWindow& window) const;

  // The exit code once the program has ended, nullopt while it runs after the limit.
  std::optional<int> WaitExit(std::chrono::milliseconds limit);
  // Standard output and error of the program so far.
  std::string Output() const;

  // Saves the screen as build/screenshots/<name>.png.
  void Screenshot(const std::string& name) const;

 private:
  std::string report_;
  testsupport::ChildProcess launcher_;
};

}  // namespace e2e
