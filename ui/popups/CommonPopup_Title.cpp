#include "ui/popups/CommonPopup_Title.h"

#include "ui/look/Palette.h"
#include "ui/look/TitleStrip.h"

CommonPopup_Title::CommonPopup_Title(wxWindow* parent)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(480, 36), 0, "panel") {
  SetBackgroundColour(ColourTitleBar);
  LayOutTitleStrip(this, wxSize(480, 36), 28);
  SetAutoLayout(true);
  Layout();
  Fit();
}

CommonPopup_Title::~CommonPopup_Title() = default;
