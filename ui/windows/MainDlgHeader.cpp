#include "ui/windows/MainDlgHeader.h"

#include <wx/button.h>
#include <wx/display.h>

#include "platform/accessibility.h"
#include "platform/enter_key.h"
#include "ui/look/Palette.h"
#include "ui/look/ResourceIds.h"
#include "ui/look/ShownPicture.h"
#include "ui/popups/PopupLayout.h"

namespace {

// The window's top edge never comes closer than this to the bottom of the primary display.
constexpr int kBottomMargin = 100;

}  // namespace

MainDlgHeader::MainDlgHeader(wxWindow* parent)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(728, 50), 0, "panel") {
  SetBackgroundColour(ColourTitleBar);
  Bind(wxEVT_LEFT_DOWN, &MainDlgHeader::OnLeftDown, this);
  // Windows reports a second press soon after the first as a double click, not as a press.
  Bind(wxEVT_LEFT_DCLICK, &MainDlgHeader::OnLeftDown, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &MainDlgHeader::OnCaptureLost, this);

  LayOutTitleStrip(this, wxSize(728, 50), 20);

  // Placed by hand, outside the sizers. The glyph fills the whole button, leaving no room
  // for the label: it stays the button's label but is not drawn (without the glyph, the
  // label shows instead).
  const double scale = GetDPIScaleFactor();
  const wxBitmapBundle normal =
      LoadShownPicture(kResourceCloseNormal, kCloseGlyphShownSize, scale);
  const wxBitmapBundle hover = LoadShownPicture(kResourceCloseHover, kCloseGlyphShownSize, scale);
  const long labelStyle = normal.IsOk() ? wxBU_NOTEXT : 0;
  closeButton = new wxButton(this, wxID_ANY, "X", wxPoint(678, 15), wxSize(20, 20),
                             wxBORDER_NONE | labelStyle, wxDefaultValidator, "button");
  closeButton->SetLabel("X");  // kept, also where the toolkit skips a label it will not show
  closeButton->Bind(wxEVT_BUTTON, &MainDlgHeader::OnCloseButton, this);
  platform::DeliverEnterKeyToWindow(closeButton);  // Enter on it closes, as a click does
  if (normal.IsOk()) closeButton->SetBitmap(normal, wxLEFT);
  if (hover.IsOk()) {
    closeButton->SetBitmapCurrent(hover);
    closeButton->SetBitmapPressed(hover);
    closeButton->SetBitmapFocus(hover);  // reached by Tab: lit as under the mouse
  }
  closeButton->SetBackgroundColour(ColourTitleBar);
  closeButton->Disable();
  // A glyph, or the label "X": neither tells a screen reader's user what it does.
  platform::ExposeNativeButton(closeButton, "Close");

  Layout();
  Fit();
}

MainDlgHeader::~MainDlgHeader() = default;

wxSize MainDlgHeader::DoGetBestClientSize() const { return wxSize(wxDefaultCoord, 20); }

void MainDlgHeader::OnLeftDown(wxMouseEvent& event) {
  if (dragging || IsOnControl(event.GetPosition())) return;
  Bind(wxEVT_LEFT_UP, &MainDlgHeader::OnLeftUp, this);
  Bind(wxEVT_MOTION, &MainDlgHeader::OnMotion, this);
  dragging = true;
  dragStartMouse = ClientToScreen(event.GetPosition());
  dragStartWindow = _MainWindow()->GetPosition();
  CaptureMouse();
}

// Windows hands a press on a disabled control (the close button during the check) to the
// control's parent: the header's own surface alone starts a drag.
bool MainDlgHeader::IsOnControl(const wxPoint& position) const {
  for (const wxWindow* child : GetChildren()) {
    if (child->IsShown() && child->GetRect().Contains(position)) return true;
  }
  return false;
}

void MainDlgHeader::OnMotion(wxMouseEvent& event) {
  const wxPoint mouse = ClientToScreen(event.GetPosition());
  const wxPoint position = dragStartWindow + (mouse - dragStartMouse);
  const wxRect display = wxDisplay(0u).GetGeometry();
  if (display.GetHeight() < position.y + kBottomMargin) return;
  _MainWindow()->Move(position);
}

void MainDlgHeader::OnLeftUp(wxMouseEvent&) { StopDragging(); }

void MainDlgHeader::OnCaptureLost(wxMouseCaptureLostEvent&) { StopDragging(); }

void MainDlgHeader::StopDragging() {
  if (dragging) {
    Unbind(wxEVT_LEFT_UP, &MainDlgHeader::OnLeftUp, this);
    Unbind(wxEVT_MOTION, &MainDlgHeader::OnMotion, this);
    dragging = false;
  }
  if (HasCapture()) ReleaseMouse();
}

void MainDlgHeader::ClickCloseButton() {
  if (!closeButton->IsEnabled()) return;
  wxCommandEvent click(wxEVT_BUTTON, closeButton->GetId());
  click.SetEventObject(closeButton);
  closeButton->ProcessWindowEvent(click);
}

// The main window has no close handler of its own: the toolkit destroys it and, as the
// last top-level window, the program ends.
void MainDlgHeader::OnCloseButton(wxCommandEvent&) { _MainWindow()->Close(false); }
