/*
 * Screen checks and shared clicks for the end-to-end tests, built on LauncherSession. Predicates
 * read one Screen snapshot; helpers that must wait take the session and use its WaitFor and Now.
 * Button, DismissError and CloseLauncher click only after waiting for a usable target, then wait
 * on the result.
 */
#include "tests/app/e2e/ScreenChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace e2e {

using namespace std::chrono_literals;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

long long MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The wait uses fast reads, so the returned button is read again from a settled Now(). On failure
// it records a non-fatal failure and returns an empty window, so the test goes on.
ShownWindow Button(const LauncherSession& launcher, const std::string& under, std::size_t index) {
  const bool ready = launcher.WaitFor([&](const Screen& screen) {
    const auto buttons = screen.Buttons(under);
    return buttons.size() > index && buttons[index].enabled;
  });
  const auto buttons = launcher.Now().Buttons(under);
  if (!ready || buttons.size() <= index) {
    ADD_FAILURE() << "no enabled button " << index << " in " << under;
    return ShownWindow{};
  }
  return buttons[index];
}

bool CloseButtonEnabled(const Screen& screen) {
  const auto button = screen.CloseButton();
  return button && button->enabled;
}

bool Idle(const Screen& screen, const std::string& panel) {
  // A panel with no flat buttons never counts as idle.
  const auto buttons = screen.Buttons(panel);
  return screen.Has(panel) && !screen.Has("ProgressPopup") && !buttons.empty() &&
         std::all_of(buttons.begin(), buttons.end(), [](const ShownWindow& b) { return b.enabled; }) &&
         CloseButtonEnabled(screen);
}

int ShownPercent(const Screen& screen) {
  for (const ShownWindow& w : screen.All("wxStaticText", "ProgressPopup")) {
    // atoi stops at the '%', so a label "37%" gives 37.
    if (!w.label.empty() && w.label.back() == '%') return std::atoi(w.label.c_str());
  }
  return -1;
}

std::string ErrorText(const LauncherSession& launcher) { return launcher.Now().Texts("ErrorPopup_Download"); }

std::string ErrorMessage(const Screen& screen) {
  const auto message = screen.Find("wxStaticText", "ErrorPopup_Download");
  if (!message) return "";
  std::string text = message->label;
  // The report writes line breaks as the two characters backslash and n, so "a\nb" becomes "a b".
  for (std::size_t at; (at = text.find("\\n")) != std::string::npos;) text.replace(at, 2, " ");
  return text;
}

bool DismissError(const LauncherSession& launcher, const std::string& panel) {
  launcher.Click(Button(launcher, "ErrorPopup_Download"));
  return launcher.WaitFor(
      [&](const Screen& s) { return !s.Has("ErrorPopup_Download") && Idle(s, panel); }, 5s);
}

bool CloseLauncher(LauncherSession& launcher) {
  const auto close = launcher.Now().CloseButton();
  if (!close) return false;
  launcher.Click(*close);
  // A program still running after 20 s gives nullopt, hence false.
  const auto code = launcher.WaitExit(20s);
  return code && *code == 0;
}

}  // namespace e2e
