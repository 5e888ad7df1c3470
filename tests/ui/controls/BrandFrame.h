// A borderless frame whose only child, a panel in the brand background, holds the
// controls under test (a frame stretches its only child over its client area).
#pragma once

#include <wx/frame.h>
#include <wx/panel.h>

#include "ui/look/Palette.h"

inline wxPanel* CreateBrandFrame(const wxString& title, const wxPoint& position,
                                 const wxSize& size) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, title, position, size, wxBORDER_NONE);
  auto* panel = new wxPanel(frame);
  panel->SetBackgroundColour(ColourBackground);
  return panel;
}
