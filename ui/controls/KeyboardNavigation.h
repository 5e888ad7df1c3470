// Keyboard operation of a top-level window's buttons: Tab and Shift+Tab move the focus
// round the buttons and links on show that are enabled, Escape does what the window makes
// of it (Cancel in a popup). Disabled buttons are never stops, so a window that disables
// its buttons while a request runs is as closed to the keyboard as to the mouse.
#pragma once

#include <functional>
#include <vector>

class wxWindow;

namespace keyboard {

// The stops of the focus in the window, in creation order (depth first): flat buttons,
// toolkit buttons and links that are on show and enabled.
std::vector<wxWindow*> FocusStops(const wxWindow* topLevel);

// Moves the focus to the next stop (or the previous one), round; from outside the stops
// to the first (or last). Returns false when there is no stop.
bool MoveFocus(const wxWindow* topLevel, bool forward);

// Binds the keys on the window: Tab, Shift+Tab, and Escape, which runs onEscape (which
// checks itself whether its button is enabled). Other keys go on to the focused window.
void HandleNavigationKeys(wxWindow* topLevel, std::function<void()> onEscape);

}  // namespace keyboard
