/*
 * Builds a horizontal sizer that centres the given windows at their own sizes between two stretch
 * spacers, with a 16-pixel gap only between neighbours.
 */
#include "ui/controls/ButtonRow.h"

#include <wx/sizer.h>

wxSizer* CentredButtonRow(std::initializer_list<wxWindow*> buttons, const wxSize& minSize) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->AddStretchSpacer();
  bool first = true;
  for (wxWindow* button : buttons) {
    if (!first) row->AddSpacer(16);
    row->Add(button, 0, 0, 0);
    first = false;
  }
  row->AddStretchSpacer();
  row->SetMinSize(minSize);
  return row;
}
