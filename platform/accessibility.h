// What assistive technology (a screen reader) is told about the windows the program
// draws itself. A plain window tells it nothing but "a panel"; these calls give such a
// window the role, name, state, action or value of the control it looks like.
//
// On GTK the toolkit's accessibility layer (ATK, read by screen readers over AT-SPI) keeps
// one accessible object per widget; the calls below make that object answer for the
// window. Enabled and shown states follow the window by themselves.
#pragma once

#include <functional>

class wxString;
class wxWindow;

namespace platform {

// The window is shown as a push button named name. Its one action, "click", runs press
// on the user-interface thread soon after it was asked for, and only while the window is
// enabled and shown on screen, the same conditions under which a mouse click reaches it;
// otherwise the action is refused. Call once, right after the window is created; press
// is never run after the window is destroyed.
void ExposeAsButton(wxWindow* window, const wxString& name, std::function<void()> press);

// As ExposeAsButton, shown as a link.
void ExposeAsLink(wxWindow* window, const wxString& name, std::function<void()> press);

// The window is shown as a progress bar whose current value value() answers when asked,
// reported within minimum..maximum. Call once, right after the window is created.
void ExposeAsProgressBar(wxWindow* window, int minimum, int maximum,
                         std::function<int()> value);

// Tells listening assistive technology that the progress bar's value has changed.
void AnnounceValueChange(wxWindow* window);

// The top-level window is shown as a dialog named name; a later call renames it.
void ExposeAsDialog(wxWindow* window, const wxString& name);

// A native push button (whose role, state and action the toolkit provides) gets the name
// assistive technology reads out: for a button showing a symbol or a picture, what it does.
// A press through assistive technology then has the same after-effects as a click.
void ExposeNativeButton(wxWindow* button, const wxString& name);

}  // namespace platform
