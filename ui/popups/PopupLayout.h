// The frame shared by the popups: a borderless 480 x 248 dialog floating on the main
// window, in the brand background, topped by the title strip, with a button row 32 pixels
// above the bottom edge.
#pragma once

#include <wx/gdicmn.h>

#include <initializer_list>

class wxDialog;
class wxSizer;
class wxWindow;

namespace popup_layout {

inline constexpr int kWidth = 480;
inline constexpr int kHeight = 248;
// Dialog style: no caption, no frame, kept above its parent.
long DialogStyle();

// A horizontal row across the whole popup (at least 480 wide): margin, stretch, the item,
// stretch, margin. The item stands centred in it.
wxSizer* CentredRow(wxWindow* item, int margin);

// The row of an error popup's message or link: centred, 26 pixels clear of either edge.
wxSizer* MessageRow(wxWindow* item);

// The popup's buttons centred in a row of at least 480 x 26.
wxSizer* ButtonRow(std::initializer_list<wxWindow*> buttons);

// Gives the dialog its main column: the title strip, stretch, content, stretch, the button
// row and 32 pixels below it, at least 480 x 248. Lays the dialog out and fits it.
void SetMainColumn(wxDialog* dialog, wxSizer* content, wxSizer* buttonRow);

}  // namespace popup_layout

// Moves the popup (keeping its size) to the centre of a window at windowRect: the window's
// position plus half the size difference, each half truncated toward zero.
void CentrePopupOn(wxWindow* popup, const wxRect& windowRect);

class wxFont;
class wxStaticText;

namespace popup_layout {

// The message of an error popup: centred white text in the font, wrapped at 428 pixels and
// never larger than 428 x 166 (text beyond that height is cut off).
wxStaticText* CreateMessage(wxDialog* dialog, const wxString& text, const wxFont& font);

}  // namespace popup_layout
