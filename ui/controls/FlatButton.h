// A pill-shaped, owner-drawn button in the brand colours. It reports mouse interaction to
// its owner as command events of five fixed event types; owners listen to
// EVT_FLATBUTTON_CLICKED alone. It takes the keyboard focus while enabled: Enter or Space
// then click it, and a ring in ColourFocusRing shows where the focus is.
#pragma once

#include <wx/event.h>
#include <wx/font.h>
#include <wx/panel.h>
#include <wx/string.h>

#include "ui/look/ButtonColours.h"

// Plain numbers, not types from the toolkit's allocator (which starts far above them).
// Each event carries the button's id and the button as its object, and travels on to
// the button's parents like every command event.
inline const wxEventTypeTag<wxCommandEvent> EVT_FLATBUTTON_RELEASED(1);  // pressed state ends
inline const wxEventTypeTag<wxCommandEvent> EVT_FLATBUTTON_ENTER(2);     // first move over it
inline const wxEventTypeTag<wxCommandEvent> EVT_FLATBUTTON_PRESSED(3);   // left button down
inline const wxEventTypeTag<wxCommandEvent> EVT_FLATBUTTON_LEAVE(4);     // mouse left it
inline const wxEventTypeTag<wxCommandEvent> EVT_FLATBUTTON_CLICKED(5);   // left up while hovered

class FlatButton : public wxPanel {
 public:
  FlatButton(wxWindow* parent, wxWindowID id, const wxString& label, FlatButtonStyle style,
             const wxPoint& pos = wxDefaultPosition);
  ~FlatButton() override;

  // What a click does (EVT_FLATBUTTON_CLICKED), for keys; nothing while disabled, as a
  // disabled button gets no clicks either. Runs the owner's handler before returning.
  void Click();

  // Enabled buttons are stops of the keyboard focus, disabled ones never.
  bool AcceptsFocus() const override { return true; }
  bool AcceptsFocusFromKeyboard() const override { return true; }

  // The focus ring is on show: the button has the focus, is enabled, and the mouse has not
  // been used on it since it got the focus.
  bool ShowsFocusRing() const;

 protected:
  // (max(label width, minTextWidth) + 2 * textMargin, height)
  wxSize DoGetBestClientSize() const override;

 private:
  void OnPaint(wxPaintEvent& event);
  void OnMotion(wxMouseEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnLeaveWindow(wxMouseEvent& event);
  void OnEraseBackground(wxEraseEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnKeyDown(wxKeyEvent& event);
  void OnKeyUp(wxKeyEvent& event);
  void OnFocusChange(wxFocusEvent& event);

  wxSize _MeasureLabel() const;
  void _Notify(wxEventType type);

  int radius = 13;
  int textMargin = 16;
  int height = 26;
  int minTextWidth = 80;
  int fontSize = 14;
  double textX = 0;
  double textY = 0;
  wxFont font;
  wxString label;
  FlatButtonStyle style;
  int width = 0;
  bool hover = false;
  bool pressed = false;
  bool mouseUsed = false;  // hides the focus ring after a click, until the focus moves
  int keyHeld = 0;         // the activating key still down: its repeats click no more

  wxDECLARE_EVENT_TABLE();
};
