/*
 * Builds the popup for a failed installation check: the message with Cancel and Try again buttons
 * in the shared popup frame, exposed to screen readers as a dialog named by the message. Either
 * button records its answer in result, then closes and destroys the popup, so the opener's close
 * handler can read GetResult before deletion. The keyboard helper's callback clicks Cancel.
 */
#include "ui/popups/ErrorPopup_CheckInstall.h"

#include <wx/font.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <memory>

#include "platform/accessibility.h"
#include "ui/controls/FlatButton.h"
#include "ui/controls/KeyboardNavigation.h"
#include "ui/look/BrandFont.h"
#include "ui/look/Palette.h"
#include "ui/popups/PopupLayout.h"

namespace {

// The text as the product has always shown it ("in you PC").
const wchar_t* const kCheckFailedMessage =
    L"An error occurred while trying to check whether Orvanta Zentrivo has been installed "
    L"in you PC. Please try again.";

// The ids tell the two buttons apart for the bindings below; each handler fires only for its own
// id.
constexpr int kTryAgainId = 0;
constexpr int kCancelId = 1;

}  // namespace

ErrorPopup_CheckInstall::ErrorPopup_CheckInstall(wxWindow* parent, const wxString& title,
                                                 const wxPoint& pos)
    : wxDialog(parent, wxID_ANY, title, pos,
               wxSize(popup_layout::kWidth, popup_layout::kHeight),
               popup_layout::DialogStyle(), "dialog") {
  const std::unique_ptr<wxFont> font(CreateBrandFont(14));
  SetBackgroundColour(ColourBackground);

  wxWindow* message = popup_layout::CreateMessage(this, kCheckFailedMessage, *font);
  auto* tryAgain = new FlatButton(this, kTryAgainId, "TryAgain", Primary);
  auto* cancel = new FlatButton(this, kCancelId, "Cancel", Secondary);
  Bind(EVT_FLATBUTTON_CLICKED, &ErrorPopup_CheckInstall::OnTryAgain, this, kTryAgainId);
  Bind(EVT_FLATBUTTON_CLICKED, &ErrorPopup_CheckInstall::OnCancel, this, kCancelId);

  // Cancel on the left.
  popup_layout::SetMainColumn(this, popup_layout::MessageRow(message),
                              popup_layout::ButtonRow({cancel, tryAgain}));
  Centre(wxBOTH);
  platform::ExposeAsDialog(this, kCheckFailedMessage);
  // The lambda holds the button pointer, which stays valid as long as the popup, since the popup
  // owns the button as its child.
  keyboard::HandleNavigationKeys(this, [cancel] { cancel->Click(); });
  // Try again takes the initial focus even though Cancel comes first in the row.
  tryAgain->SetFocus();
}

ErrorPopup_CheckInstall::~ErrorPopup_CheckInstall() = default;

void ErrorPopup_CheckInstall::OnTryAgain(wxCommandEvent&) { _Answer(PopupResultTryAgain); }

void ErrorPopup_CheckInstall::OnCancel(wxCommandEvent&) { _Answer(PopupResultCancel); }

// The opener's close handler reads the result during Close; the toolkit deletes the
// popup once the pending events are done.
void ErrorPopup_CheckInstall::_Answer(int answer) {
  result = answer;
  Close(false);
  Destroy();
}
