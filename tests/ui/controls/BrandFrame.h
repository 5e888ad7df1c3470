// A borderless frame whose only child, a panel in the brand background, holds the
// controls under test. The panel starts at the frame's client size: a frame stretches its
// only child only when it is next resized, which on Windows is not at the first show.
#pragma once

#include <wx/frame.h>
#include <wx/panel.h>

#include "ui/look/Palette.h"

inline wxPanel* CreateBrandFrame(const wxString& title, const wxPoint& position,
                                 const wxSize& size) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, title, position, size, wxBORDER_NONE);
  auto* panel = new wxPanel(frame, wxID_ANY, wxPoint(0, 0), frame->GetClientSize());
  panel->SetBackgroundColour(ColourBackground);
  return panel;
}
