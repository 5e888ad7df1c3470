// A thin two-colour bar showing a percentage: the done part in the fill colour, the rest
// in the translucent track colour. The owner writes value and asks for a repaint.
#pragma once

#include <wx/colour.h>
#include <wx/panel.h>

class ProgressBar : public wxPanel {
 public:
  ProgressBar(wxWindow* parent, const wxSize& size, const wxString& name);
  ~ProgressBar() override;

  // Also tells assistive technology that value may have changed.
  void Refresh(bool eraseBackground = true, const wxRect* rect = nullptr) override;

  int value = 0;     // 0 .. range; written by the owner
  const int range = 100;

 private:
  void OnPaint(wxPaintEvent& event);

  wxColour trackColour;
  wxColour fillColour;

  wxDECLARE_EVENT_TABLE();
};
