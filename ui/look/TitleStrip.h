// The layout of a title strip (the main window's header, the popups' title): the logo,
// picture 105, centred vertically at a margin from the left edge. Without the picture the
// strip stays, empty.
#pragma once

class wxSize;
class wxWindow;

// Gives the strip its sizer; the strip's size hints become at least size.
void LayOutTitleStrip(wxWindow* strip, const wxSize& size, int logoLeft);
