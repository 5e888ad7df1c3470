#include "ui/popups/ProgressPopup.h"

#include <wx/evtloop.h>
#include <wx/font.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <memory>

#include "platform/accessibility.h"
#include "ui/controls/FlatButton.h"
#include "ui/controls/KeyboardNavigation.h"
#include "ui/controls/ProgressBar.h"
#include "ui/look/BrandFont.h"
#include "ui/look/Palette.h"
#include "ui/popups/PopupLayout.h"

wxBEGIN_EVENT_TABLE(ProgressPopup, wxDialog)
wxEND_EVENT_TABLE()

namespace {

wxStaticText* CreateProgressText(wxWindow* parent, const wxString& text, const wxSize& size,
                                 const wxFont& font) {
  auto* label =
      new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, size,
                       wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE, "staticText");
  label->SetForegroundColour(ColourText);
  label->SetFont(font);
  return label;
}

// Lets the active event loop handle the pending repaints, user input and timers; socket
// and thread events wait. Timers too: on Windows the toolkit takes each message it leaves
// out of the queue and posts it again without its window, and it takes the one that comes
// first by then, which can be a click on Cancel that has just come in. Leaving nothing out
// loses nothing, and the launcher's timer keeps running during a download.
void ProcessPending() {
  if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) {
    loop->YieldFor(wxEVT_CATEGORY_UI | wxEVT_CATEGORY_USER_INPUT | wxEVT_CATEGORY_TIMER);
  }
}

}  // namespace

ProgressPopup::ProgressPopup(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxEmptyString, wxDefaultPosition,
               wxSize(popup_layout::kWidth, popup_layout::kHeight),
               popup_layout::DialogStyle(), "dialog") {
  const std::unique_ptr<wxFont> font(CreateBrandFont(14));
  SetBackgroundColour(ColourBackground);

  statusText = CreateProgressText(this, "Downloading Zentrivo Installer",
                                  wxSize(popup_layout::kTextWidth, 24), *font);
  percentText = CreateProgressText(this, "0%", wxSize(popup_layout::kTextWidth, 26), *font);
  progressBar = new ProgressBar(this, wxSize(400, 6), "Progress Bar");
  cancelButton = new FlatButton(this, wxID_ANY, "Cancel", Secondary);
  Bind(EVT_FLATBUTTON_CLICKED, &ProgressPopup::OnCancel, this, cancelButton->GetId());

  wxSizer* statusRow = popup_layout::CentredRow(statusText, popup_layout::kTextMargin);
  wxSizer* percentRow = popup_layout::CentredRow(percentText, popup_layout::kTextMargin);
  auto* barRow = new wxBoxSizer(wxHORIZONTAL);
  barRow->AddSpacer(40);
  barRow->Add(progressBar, 0, 0, 0);
  barRow->AddSpacer(40);

  auto* content = new wxBoxSizer(wxVERTICAL);
  content->AddStretchSpacer();
  content->Add(statusRow, 0, 0, 0);
  content->AddSpacer(16);
  content->Add(percentRow, 0, 0, 0);
  content->AddSpacer(16);
  content->Add(barRow, 0, 0, 0);
  content->AddStretchSpacer();

  popup_layout::SetMainColumn(this, content, popup_layout::ButtonRow({cancelButton}));
  Centre(wxBOTH);
  platform::ExposeAsDialog(this, statusText->GetLabel());
  // Escape while cancelling (the button disabled) does nothing more.
  keyboard::HandleNavigationKeys(this, [this] { cancelButton->Click(); });
  cancelButton->SetFocus();
}

ProgressPopup::~ProgressPopup() = default;

void ProgressPopup::SetProgress(int newValue, const wxString& text) {
  // Clicks on Cancel, repaints and the main window's drag are handled here. Before the
  // popup hides: once hidden it no longer receives the clicks already queued for it, and
  // a Cancel pressed during the last step must still count.
  ProcessPending();
  if (newValue > range) Close(false);  // hides it; the rest still runs

  const bool valueChanged = newValue != value;
  // The workflow passes its later step texts with the last percentage: show them too.
  if (!valueChanged && text.empty()) return;
  if (valueChanged) {
    value = newValue;
    progressBar->value = value;
    progressBar->Refresh();
  }
  // Setting a label repaints it; the download poll repeats the same text many times.
  const wxString status = cancelled ? "Cancelling... " + text : text;
  if (statusText->GetLabel() != status) {
    statusText->SetLabel(status);
    // A screen reader names the popup by what it says; an empty step keeps the last name.
    if (!status.empty()) platform::ExposeAsDialog(this, status);
  }
  if (valueChanged) percentText->SetLabel(wxString::Format("%d%%", value));
  // Paint the new labels and the bar now; input that came in meanwhile is handled too.
  ProcessPending();
}

void ProgressPopup::OnCancel(wxCommandEvent&) {
  cancelled = true;
  cancelButton->Disable();
}
