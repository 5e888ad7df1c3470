// The Enter key for a control that acts on it itself (a button drawn by the program).
//
// On Windows the dialog navigation of a window with tab traversal takes Enter for the
// default button before the focused control sees it, unless the control asks for the key
// (WM_GETDLGCODE); a control registered here asks for Enter, and only for Enter: Tab and
// the arrows stay the navigation's. A system push button registered here is clicked by
// Enter, as a focused button in a dialog is. GTK does both by itself.
#pragma once

class wxWindow;

namespace platform {

// Call from the user-interface thread once the window exists; the registration ends with
// the window.
void DeliverEnterKeyToWindow(wxWindow* window);

}  // namespace platform
