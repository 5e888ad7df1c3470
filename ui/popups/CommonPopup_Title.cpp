#include "ui/popups/CommonPopup_Title.h"

#include <wx/sizer.h>
#include <wx/statbmp.h>

#include "ui/look/Palette.h"
#include "ui/look/ResourceIds.h"
#include "ui/look/ShownPicture.h"

CommonPopup_Title::CommonPopup_Title(wxWindow* parent)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(480, 36), 0, "panel") {
  SetBackgroundColour(ColourTitleBar);

  auto* column = new wxBoxSizer(wxVERTICAL);
  column->AddStretchSpacer();
  // Without the picture the strip stays, empty.
  const wxBitmap logo = LoadShownPicture(kResourceTitleLogo, kTitleLogoShownSize);
  if (logo.IsOk()) {
    column->Add(new wxStaticBitmap(this, wxID_ANY, logo, wxDefaultPosition, wxDefaultSize, 0,
                                   "staticBitmap"),
                0, 0, 0);
  }
  column->AddStretchSpacer();
  column->SetMinSize(wxSize(480, 36));
  column->SetSizeHints(this);

  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->AddSpacer(28);
  row->Add(column, 0, 0, 0);
  SetSizer(row);
  SetAutoLayout(true);
  Layout();
  Fit();
}

CommonPopup_Title::~CommonPopup_Title() = default;
