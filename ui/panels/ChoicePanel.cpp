#include "ui/panels/ChoicePanel.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/font.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <memory>

#include "app/ActionResult.h"
#include "app/LauncherEvents.h"
#include "app/ResultCode.h"
#include "ui/controls/FlatButton.h"
#include "ui/look/BrandFont.h"
#include "ui/look/Palette.h"
#include "ui/popups/ErrorPopup_Download.h"
#include "ui/popups/PopupLayout.h"
#include "ui/popups/ProgressPopup.h"
#include "ui/windows/INotifyMainDlg.h"

ChoicePanel::ChoicePanel(wxWindow* parent, INotifyMainDlg* notifyMainDlg,
                         const wxString& text)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(728, 152), 0, "panel"),
      notify(notifyMainDlg) {
  SetBackgroundColour(ColourBackground);
  const std::unique_ptr<wxFont> font(CreateBrandFont(16));
  message = new wxStaticText(this, wxID_ANY, text, wxDefaultPosition, wxSize(648, 48),
                             wxALIGN_CENTRE, "staticText");
  message->SetForegroundColour(ColourText);
  message->SetFont(*font);
}

ChoicePanel::~ChoicePanel() = default;

wxSize ChoicePanel::DoGetBestClientSize() const { return wxSize(wxDefaultCoord, 48); }

wxSizer* ChoicePanel::_ButtonRow(std::initializer_list<wxWindow*> buttons) {
  return CentredButtonRow(buttons, wxSize(648, 26));
}

void ChoicePanel::_LayoutPanel(wxSizer* buttonRow, wxWindow* primaryButton) {
  primary = primaryButton;
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->AddStretchSpacer();
  column->Add(message, 0, 0, 0);
  column->AddStretchSpacer();
  if (buttonRow != nullptr) {
    column->Add(buttonRow, 0, 0, 0);
    column->AddSpacer(32);
  } else {
    column->AddSpacer(58);  // the message stays where it is on the panels with buttons
  }
  column->SetMinSize(wxSize(648, 152));
  column->SetSizeHints(this);

  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->AddSpacer(40);
  // Expanded over the full height; centring adds nothing to that (and the toolkit's sizer
  // checks reject alignment flags combined with wxEXPAND).
  row->Add(column, 0, wxEXPAND, 0);
  row->AddSpacer(40);
  row->SetMinSize(wxSize(728, 152));
  row->SetSizeHints(this);

  SetSizer(row);
  SetAutoLayout(true);
  Layout();
  Fit();
}

void ChoicePanel::FocusPrimaryButton() {
  if (primary != nullptr) primary->SetFocus();
}

void ChoicePanel::_RequestStart() {
  notify->DisableCloseButton();
  _EnableButtons(false);

  ActionResult result;
  wxCommandEvent event(EVT_START_ZENTRIVO, 0);
  event.SetClientData(&result);
  wxTheApp->ProcessEvent(event);

  if (result.ok) {
    _MainWindow()->Close(false);  // the tool runs; the program ends, buttons stay disabled
    return;
  }
  _OpenErrorPopup(result.code, false);  // a start never offers the download page
}

void ChoicePanel::_RequestDownload() {
  notify->DisableCloseButton();
  _EnableButtons(false);

  ActionResult result;
  wxCommandEvent event(EVT_DOWNLOAD_ZENTRIVO, 0);
  // The panel owns the popup and destroys it at once when the request is over.
  const std::unique_ptr<ProgressPopup> popup(new ProgressPopup(_MainWindow()));
  activePopup = popup.get();
  result.progressPopup = popup.get();
  popup->Show();
  popup->SetProgress(0, wxEmptyString);

  event.SetClientData(&result);
  wxTheApp->ProcessEvent(event);  // the whole workflow runs in here, driving the popup

  if (result.ok && popup->IsCancelled()) {
    _EnableButtons(true);
    activePopup = nullptr;
    popup->Close(false);
    notify->EnableCloseButton();
  } else if (result.ok) {
    _MainWindow()->Close(false);  // the installer runs; the program ends
  } else {
    popup->Close(false);
    _OpenErrorPopup(result.code, result.showDownloadLink);
  }
  if (activePopup == popup.get()) activePopup = nullptr;
}

void ChoicePanel::_OpenErrorPopup(int code, bool showDownloadLink) {
  auto* popup = new ErrorPopup_Download(_MainWindow(), GetResultMessage(code), showDownloadLink,
                                        wxEmptyString, wxDefaultPosition);
  activePopup = popup;
  CentrePopupOn(popup, _MainWindow()->GetRect());
  popup->Bind(wxEVT_CLOSE_WINDOW, &ChoicePanel::OnErrorPopupClose, this);
  popup->Show();  // buttons and close button stay disabled until it closes
}

// The popup destroys itself once its close returns; the event is not passed on.
void ChoicePanel::OnErrorPopupClose(wxCloseEvent&) {
  if (activePopup == nullptr) return;
  activePopup->Unbind(wxEVT_CLOSE_WINDOW, &ChoicePanel::OnErrorPopupClose, this);
  activePopup = nullptr;
  _EnableButtons(true);
  notify->EnableCloseButton();
  Refresh();
}

void ChoicePanel::_EnableButtons(bool enable) {
  if (!enable) {
    wxWindow* focus = FindFocus();
    focusBeforeRequest = focus != nullptr && focus->GetParent() == this ? focus : nullptr;
  }
  for (wxWindow* child : GetChildren()) {
    if (auto* button = dynamic_cast<FlatButton*>(child)) button->Enable(enable);
  }
  if (enable) _RestoreFocus();
}

// A disabled button loses the focus: once the request is over it comes back to the button
// that had it before, or to the primary one when none of the panel's had.
void ChoicePanel::_RestoreFocus() {
  wxWindow* target = focusBeforeRequest != nullptr ? focusBeforeRequest : primary;
  focusBeforeRequest = nullptr;
  if (target != nullptr && IsShown()) target->SetFocus();
}
