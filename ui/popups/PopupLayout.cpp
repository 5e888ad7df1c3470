/*
 * Builds the sizers every popup shares, plus the button-row, title-strip and centring helpers that
 * the main window and the choice panels use too. CreateMessage and CentredRow make centred text
 * rows. ButtonRow and the panels' button row both go through CentredButtonRow. SetMainColumn
 * stacks the title strip, content and buttons, then lays out and fits the dialog, so the content
 * and button sizers must be complete when it is called.
 */
#include "ui/popups/PopupLayout.h"

#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "ui/look/Palette.h"
#include "ui/look/ResourceIds.h"
#include "ui/look/ShownPicture.h"
#include "ui/popups/CommonPopup_Title.h"

namespace popup_layout {

long DialogStyle() { return wxBORDER_NONE | wxFRAME_FLOAT_ON_PARENT; }

wxSizer* CentredRow(wxWindow* item, int margin) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->AddSpacer(margin);
  row->AddStretchSpacer();
  row->Add(item, 0, 0, 0);
  row->AddStretchSpacer();
  row->AddSpacer(margin);
  // Without the full width the stretch spacers get nothing and the item sits at the left.
  row->SetMinSize(wxSize(kWidth, -1));
  return row;
}

wxSizer* MessageRow(wxWindow* item) { return CentredRow(item, kTextMargin); }

wxStaticText* CreateMessage(wxDialog* dialog, const wxString& text, const wxFont& font) {
  auto* message = new wxStaticText(dialog, wxID_ANY, text, wxDefaultPosition, wxDefaultSize,
                                   wxALIGN_CENTRE_HORIZONTAL, "staticText");
  message->SetForegroundColour(ColourText);
  message->SetFont(font);
  message->SetMaxSize(wxSize(kTextWidth, kTextMaxHeight));
  // Wrapping comes after the font is set, so the line breaks are measured in the brand font.
  message->Wrap(kTextWidth);
  return message;
}

wxSizer* ButtonRow(std::initializer_list<wxWindow*> buttons) {
  return CentredButtonRow(buttons, wxSize(kWidth, 26));
}

void SetMainColumn(wxDialog* dialog, wxSizer* content, wxSizer* buttonRow) {
  auto* column = new wxBoxSizer(wxVERTICAL);
  // The title strip is created here as the dialog's child, so callers never make one.
  column->Add(new CommonPopup_Title(dialog), 0, 0, 0);
  column->AddStretchSpacer();
  column->Add(content, 0, 0, 0);
  column->AddStretchSpacer();
  column->Add(buttonRow, 0, 0, 0);
  column->AddSpacer(32);
  // With the 480 x 248 minimum, Fit gives the dialog at least its nominal size even when the
  // content is short.
  column->SetMinSize(wxSize(kWidth, kHeight));
  dialog->SetSizer(column);
  dialog->SetAutoLayout(true);
  dialog->Layout();
  dialog->Fit();
}

}  // namespace popup_layout

wxSizer* CentredButtonRow(std::initializer_list<wxWindow*> buttons, const wxSize& minSize) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->AddStretchSpacer();
  bool first = true;
  for (wxWindow* button : buttons) {
    // Spacers go only between buttons: three buttons give two 16-pixel gaps, so the group stays
    // centred between the stretch spacers.
    if (!first) row->AddSpacer(16);
    row->Add(button, 0, 0, 0);
    first = false;
  }
  row->AddStretchSpacer();
  row->SetMinSize(minSize);
  return row;
}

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
  column->SetMinSize(size);
  column->SetSizeHints(strip);

  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->AddSpacer(logoLeft);
  row->Add(column, 0, 0, 0);
  strip->SetSizer(row);
}

void CentrePopupOn(wxWindow* popup, const wxRect& windowRect) {
  if (popup == nullptr) return;
  // Example: a 480 x 248 popup on a 728 x 400 window at (100, 50) moves to (100 + 124, 50 + 76) =
  // (224, 126).
  const wxSize size = popup->GetSize();
  // Integer division truncates toward zero, also for a popup larger than the window.
  popup->Move(windowRect.x + (windowRect.width - size.GetWidth()) / 2,
              windowRect.y + (windowRect.height - size.GetHeight()) / 2);
}
