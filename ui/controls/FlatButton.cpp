#include "ui/controls/FlatButton.h"

#include <wx/bitmap.h>
#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/font.h>
#include <wx/graphics.h>

#include <algorithm>
#include <memory>

#include "platform/accessibility.h"
#include "platform/enter_key.h"
#include "platform/mouse_delivery.h"
#include "ui/look/BrandFont.h"
#include "ui/look/Palette.h"

wxBEGIN_EVENT_TABLE(FlatButton, wxPanel)
  EVT_PAINT(FlatButton::OnPaint)
  EVT_MOTION(FlatButton::OnMotion)
  EVT_LEFT_DOWN(FlatButton::OnLeftDown)
  EVT_LEFT_UP(FlatButton::OnLeftUp)
  EVT_LEAVE_WINDOW(FlatButton::OnLeaveWindow)
  EVT_ERASE_BACKGROUND(FlatButton::OnEraseBackground)
  EVT_SIZE(FlatButton::OnSize)
  EVT_KEY_DOWN(FlatButton::OnKeyDown)
  EVT_KEY_UP(FlatButton::OnKeyUp)
  EVT_SET_FOCUS(FlatButton::OnFocusChange)
  EVT_KILL_FOCUS(FlatButton::OnFocusChange)
wxEND_EVENT_TABLE()

namespace {

// The ring runs inside the pill, 1 pixel in from its edge and 2 pixels wide, so the
// button's size and the pill's outline stay as they are.
constexpr double kRingInset = 2;
constexpr double kRingWidth = 2;

bool IsActivationKey(int keyCode) {
  return keyCode == WXK_RETURN || keyCode == WXK_NUMPAD_ENTER || keyCode == WXK_SPACE ||
         keyCode == WXK_NUMPAD_SPACE;
}

// The button keeps its own copy (fonts share their data); the allocated one goes at once.
wxFont BrandFontCopy(int pixelSize) {
  const std::unique_ptr<wxFont> font(CreateBrandFont(pixelSize));
  return *font;
}

}  // namespace

FlatButton::FlatButton(wxWindow* parent, wxWindowID id, const wxString& labelText,
                       FlatButtonStyle colourStyle, const wxPoint& pos)
    : wxPanel(parent, id, pos, wxSize(80, 26), wxTAB_TRAVERSAL | wxNO_BORDER, "panel"),
      font(BrandFontCopy(fontSize)),
      label(labelText),
      style(colourStyle) {
  width = DoGetBestClientSize().GetWidth();
  const wxSize text = _MeasureLabel();
  textX = std::max(static_cast<double>(textMargin), (width - text.GetWidth()) * 0.5);
  textY = std::max(0.0, (height - text.GetHeight()) * 0.5);
  SetClientSize(width, height);
  // Mouse input as on Windows: by position, not by where a button went down.
  platform::DeliverMouseByPosition(this);
  // Enter clicks the focused button, also inside a window with tab traversal.
  platform::DeliverEnterKeyToWindow(this);
  // A screen reader's press is a click: the same notification, under the same conditions.
  platform::ExposeAsButton(this, label, [this] { _Notify(EVT_FLATBUTTON_CLICKED); });
}

FlatButton::~FlatButton() {
  platform::StopDeliveringMouseByPosition(this);
}

wxSize FlatButton::DoGetBestClientSize() const {
  const int labelWidth = _MeasureLabel().GetWidth();
  return wxSize(std::max(labelWidth, minTextWidth) + 2 * textMargin, height);
}

// The label's extent with the button's font, measured in a memory device context.
wxSize FlatButton::_MeasureLabel() const {
  wxBitmap scratch(1, 1);
  wxMemoryDC dc(scratch);
  dc.SetFont(font);
  wxCoord w = 0;
  wxCoord h = 0;
  dc.GetTextExtent(label, &w, &h);
  return wxSize(w, h);
}

void FlatButton::OnPaint(wxPaintEvent&) {
  const wxSize size = GetSize();
  wxBufferedPaintDC dc(this);
  std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
  if (!gc) return;

  // The corners outside the pill show the colour of the surrounding window.
  gc->SetPen(*wxTRANSPARENT_PEN);
  gc->SetBrush(wxBrush(ColourBackground));
  gc->DrawRectangle(0, 0, size.GetWidth(), size.GetHeight());

  const ButtonColours& colours = ButtonColourTable[style];
  wxColour background = colours.disabledBackground;
  wxColour text = colours.disabledText;
  if (IsEnabled()) {
    background = colours.normalBackground;
    text = colours.normalText;
    if (hover) {
      background = colours.hoverBackground;
      text = colours.hoverText;
    }
    if (pressed) {  // pressed wins over hover
      background = colours.pressedBackground;
      text = colours.pressedText;
    }
  }
  gc->SetBrush(wxBrush(background));
  gc->DrawRoundedRectangle(0, 0, size.GetWidth(), size.GetHeight(), radius);

  if (ShowsFocusRing()) {
    gc->SetPen(wxPen(ColourFocusRing, static_cast<int>(kRingWidth)));
    gc->SetBrush(*wxTRANSPARENT_BRUSH);
    gc->DrawRoundedRectangle(kRingInset, kRingInset, size.GetWidth() - 2 * kRingInset,
                             size.GetHeight() - 2 * kRingInset, radius - kRingInset);
    gc->SetPen(*wxTRANSPARENT_PEN);
  }

  if (!label.empty()) {
    gc->SetFont(gc->CreateFont(font, text));
    gc->DrawText(label, textX, textY);
  }
}

void FlatButton::OnMotion(wxMouseEvent&) {
  if (!hover) {
    hover = true;
    _Notify(EVT_FLATBUTTON_ENTER);
  }
  Refresh();
}

void FlatButton::OnLeftDown(wxMouseEvent&) {
  mouseUsed = true;
  if (!pressed) {
    pressed = true;
    _Notify(EVT_FLATBUTTON_PRESSED);
  }
  Refresh();
}

void FlatButton::OnLeftUp(wxMouseEvent&) {
  if (pressed) {
    pressed = false;
    _Notify(EVT_FLATBUTTON_RELEASED);
  }
  if (hover) {
    hover = false;
    _Notify(EVT_FLATBUTTON_CLICKED);
  }
  Refresh();
}

void FlatButton::Click() {
  if (!IsEnabled()) return;
  _Notify(EVT_FLATBUTTON_CLICKED);
  Refresh();
}

bool FlatButton::ShowsFocusRing() const { return HasFocus() && IsEnabled() && !mouseUsed; }

// Enter and Space click at once; a held key's repeats do not click again.
void FlatButton::OnKeyDown(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  if (!IsActivationKey(key)) {
    event.Skip();
    return;
  }
  if (mouseUsed) {
    mouseUsed = false;  // the keyboard is in use: show where the focus is
    Refresh();
  }
  if (keyHeld == key) return;
  keyHeld = key;
  Click();
}

void FlatButton::OnKeyUp(wxKeyEvent& event) {
  if (event.GetKeyCode() == keyHeld) keyHeld = 0;
  event.Skip();
}

void FlatButton::OnFocusChange(wxFocusEvent& event) {
  if (event.GetEventType() == wxEVT_KILL_FOCUS) {
    mouseUsed = false;
    keyHeld = 0;
  }
  Refresh();
  event.Skip();
}

void FlatButton::OnLeaveWindow(wxMouseEvent&) {
  if (pressed) _Notify(EVT_FLATBUTTON_RELEASED);  // handled while pressed is still set
  hover = false;
  pressed = false;
  _Notify(EVT_FLATBUTTON_LEAVE);
  Refresh();
}

// Nothing to erase: the paint handler covers every pixel, and erasing first would flicker.
void FlatButton::OnEraseBackground(wxEraseEvent&) {}

void FlatButton::OnSize(wxSizeEvent&) {
  SetMinClientSize(wxSize(width, height));
  Refresh();
}

// Handled synchronously: an owner's long action runs before this handler returns.
void FlatButton::_Notify(wxEventType type) {
  wxCommandEvent event(type, GetId());
  event.SetEventObject(this);
  GetEventHandler()->ProcessEvent(event);
}
