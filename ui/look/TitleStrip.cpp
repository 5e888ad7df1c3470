/*
 * Builds a title strip's sizers: a vertical column with the logo between two stretch spacers, so
 * it sits vertically centred, inside a row that puts logoLeft pixels before it.
 */
#include "ui/look/TitleStrip.h"

#include <wx/sizer.h>
#include <wx/statbmp.h>

#include "ui/look/ResourceIds.h"
#include "ui/look/ShownPicture.h"

void LayOutTitleStrip(wxWindow* strip, const wxSize& size, int logoLeft) {
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->AddStretchSpacer();
  const wxBitmapBundle logo =
      LoadShownPicture(kResourceTitleLogo, kTitleLogoShownSize, strip->GetDPIScaleFactor());
  if (logo.IsOk()) {
    column->Add(new wxStaticBitmap(strip, wxID_ANY, logo, wxDefaultPosition, wxDefaultSize, 0,
                                   "staticBitmap"),
                0, 0, 0);
  }
  column->AddStretchSpacer();
  // The minimum size gives the stretch spacers room; without it the column would be only as tall
  // as the logo.
  column->SetMinSize(size);
  column->SetSizeHints(strip);

  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->AddSpacer(logoLeft);
  row->Add(column, 0, 0, 0);
  strip->SetSizer(row);
}
