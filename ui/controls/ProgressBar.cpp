#include "ui/controls/ProgressBar.h"

#include <wx/dcclient.h>

#include "platform/accessibility.h"
#include "ui/look/Palette.h"

wxBEGIN_EVENT_TABLE(ProgressBar, wxPanel)
  EVT_PAINT(ProgressBar::OnPaint)
wxEND_EVENT_TABLE()

ProgressBar::ProgressBar(wxWindow* parent, const wxSize& size, const wxString& name)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, size, 0, name),
      trackColour(ColourProgressTrack),
      fillColour(ColourProgressFill) {
  SetBackgroundColour(trackColour);
  platform::ExposeAsProgressBar(this, 0, range, [this] { return value; });
}

ProgressBar::~ProgressBar() = default;

// The owner writes value and then asks for a repaint: that is when the value changes.
void ProgressBar::Refresh(bool eraseBackground, const wxRect* rect) {
  platform::AnnounceValueChange(this);
  wxPanel::Refresh(eraseBackground, rect);
}

void ProgressBar::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  const wxSize size = GetSize();
  const int w = size.GetWidth();
  const int h = size.GetHeight();
  // Integer arithmetic: product first, then the division truncates toward zero. Values of
  // 100 or more fill the whole bar (the drawing is clipped at the edge).
  const int fillWidth = value * w / range;

  // Empty parts are not drawn: the toolkit draws a rectangle of negative width one pixel
  // into its neighbour, so a track "from 404 to 400" would cover the last filled pixel.
  if (fillWidth > 0) {
    dc.SetBrush(wxBrush(fillColour));
    dc.SetPen(wxPen(fillColour, 1));
    dc.DrawRectangle(0, 0, fillWidth, h);
  }
  // The track is drawn last, so at 0 it covers the whole bar.
  if (fillWidth < w) {
    dc.SetBrush(wxBrush(trackColour));
    dc.SetPen(wxPen(trackColour, 1));
    dc.DrawRectangle(fillWidth, 0, w - fillWidth, h);
  }
}
