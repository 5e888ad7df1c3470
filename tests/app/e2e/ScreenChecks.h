// What the end-to-end tests ask of the launcher's screen, and the clicks they share.
#pragma once

#include <chrono>
#include <string>

#include "tests/app/e2e/LauncherSession.h"

namespace e2e {

using Clock = std::chrono::steady_clock;

bool Contains(const std::string& text, const std::string& part);
long long MillisecondsSince(Clock::time_point start);

// The one button of a panel, or the button of a popup, once it can be clicked (index
// counts from the left).
ShownWindow Button(const LauncherSession& launcher, const std::string& under, std::size_t index = 0);

bool CloseButtonEnabled(const Screen& screen);
// The panel is usable again: no popup, its buttons and the close button enabled.
bool Idle(const Screen& screen, const std::string& panel);
// The percentage the progress popup shows, -1 when none.
int ShownPercent(const Screen& screen);

// Every text of the download error popup, joined.
std::string ErrorText(const LauncherSession& launcher);
// The sentence of the download error popup as the user reads it (line breaks made
// blanks), empty when no such popup is shown.
std::string ErrorMessage(const Screen& screen);

// Closes the error popup by its button and waits until the panel is usable again.
bool DismissError(const LauncherSession& launcher, const std::string& panel);
// Closes the main window by its close button; true when the program then ended with 0.
bool CloseLauncher(LauncherSession& launcher);

}  // namespace e2e
