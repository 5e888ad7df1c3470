/*
 * Popup title strip: a window the popup's width and title height, in the title-bar colour, with
 * the logo 28 pixels from its left edge.
 */
#include "ui/popups/CommonPopup_Title.h"

#include "ui/look/Palette.h"
#include "ui/popups/PopupLayout.h"

CommonPopup_Title::CommonPopup_Title(wxWindow* parent)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition,
               wxSize(popup_layout::kWidth, popup_layout::kTitleHeight), 0, "panel") {
  SetBackgroundColour(ColourTitleBar);
  LayOutTitleStrip(this, wxSize(popup_layout::kWidth, popup_layout::kTitleHeight), 28);
  SetAutoLayout(true);
  Layout();
  Fit();
}

CommonPopup_Title::~CommonPopup_Title() = default;
