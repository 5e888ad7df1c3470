// The layout helpers of the popups: the frame they share (a borderless 480 x 248 dialog
// floating on the main window, in the brand background, topped by the title strip, with a
// button row 32 pixels above the bottom edge), their rows, and their placement on the main
// window. The title strip and the button row are laid out the same way in the main
// window's header and in the choice panels, which use them too.
#pragma once

#include <wx/gdicmn.h>

#include <initializer_list>

class wxDialog;
class wxFont;
class wxSizer;
class wxStaticText;
class wxString;
class wxWindow;

namespace popup_layout {

inline constexpr int kWidth = 480;
inline constexpr int kHeight = 248;
inline constexpr int kTitleHeight = 36;
// A row's text stands 26 pixels clear of either edge: 428 pixels wide at most.
inline constexpr int kTextMargin = 26;
inline constexpr int kTextWidth = kWidth - 2 * kTextMargin;
// Text of an error popup beyond this height is cut off.
inline constexpr int kTextMaxHeight = 166;

// Dialog style: no caption, no frame, kept above its parent.
long DialogStyle();

// A horizontal row across the whole popup (at least 480 wide): margin, stretch, the item,
// stretch, margin. The item stands centred in it.
wxSizer* CentredRow(wxWindow* item, int margin);

// The row of an error popup's message or link: centred, 26 pixels clear of either edge.
wxSizer* MessageRow(wxWindow* item);

// The message of an error popup: centred white text in the font, wrapped at 428 pixels and
// never larger than 428 x 166 (text beyond that height is cut off).
wxStaticText* CreateMessage(wxDialog* dialog, const wxString& text, const wxFont& font);

// The popup's buttons centred in a row of at least 480 x 26.
wxSizer* ButtonRow(std::initializer_list<wxWindow*> buttons);

// Gives the dialog its main column: the title strip, stretch, content, stretch, the button
// row and 32 pixels below it, at least 480 x 248. Lays the dialog out and fits it.
void SetMainColumn(wxDialog* dialog, wxSizer* content, wxSizer* buttonRow);

}  // namespace popup_layout

// The row that holds a window's flat buttons: centred, 16 pixels apart, in a row of at
// least the given size.
wxSizer* CentredButtonRow(std::initializer_list<wxWindow*> buttons, const wxSize& minSize);

// The layout of a title strip (the main window's header, the popups' title): the logo,
// picture 105, centred vertically at a margin from the left edge. Without the picture the
// strip stays, empty. Gives the strip its sizer; the strip's size hints become at least
// size.
void LayOutTitleStrip(wxWindow* strip, const wxSize& size, int logoLeft);

// Moves the popup (keeping its size) to the centre of a window at windowRect: the window's
// position plus half the size difference, each half truncated toward zero.
void CentrePopupOn(wxWindow* popup, const wxRect& windowRect);
