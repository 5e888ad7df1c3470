#include "ui/popups/ErrorPopup_Download.h"

#include <wx/font.h>
#include <wx/hyperlink.h>  // declares the generic control too
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <memory>

#include "build_config.h"
#include "platform/accessibility.h"
#include "ui/controls/FlatButton.h"
#include "ui/controls/KeyboardNavigation.h"
#include "ui/look/BrandFont.h"
#include "ui/look/Palette.h"
#include "ui/popups/PopupLayout.h"

namespace {

const wchar_t* const kDefaultMessage =
    L"An error occurred while trying to download Orvanta Zentrivo installer.";
const wchar_t* const kLinkSuffix = L" Or visit";
const wchar_t* const kLinkLabel = L"Orvanta Zentrivo Download Page";

constexpr int kCancelId = 0;

// The generic control draws itself, in the colours it is given; GTK's native link button
// keeps the theme's link colours whatever it is told.
wxGenericHyperlinkCtrl* CreateDownloadLink(wxWindow* parent, const wxFont& font) {
  auto* link = new wxGenericHyperlinkCtrl(parent, wxID_ANY, kLinkLabel,
                                   ErrorPopup_Download::DownloadPageUrl(), wxDefaultPosition,
                                   wxDefaultSize, wxHL_ALIGN_CENTRE, "hyperlink");
  link->SetForegroundColour(ColourLink);
  link->SetHoverColour(ColourLink);
  link->SetNormalColour(ColourLink);
  link->SetVisitedColour(ColourLink);
  link->SetFont(font);
  link->SetMaxSize(wxSize(popup_layout::kTextWidth, popup_layout::kTextMaxHeight));
  // Drawn by the control itself, so a screen reader's press does what its click does:
  // mark it visited and open the page (unless a handler takes the link event).
  platform::ExposeAsLink(link, kLinkLabel, [link] {
    link->SetForegroundColour(link->GetVisitedColour());
    link->SetVisited(true);
    link->SendEvent();
  });
  return link;
}

}  // namespace

ErrorPopup_Download::ErrorPopup_Download(wxWindow* parent, const wxString& messageText,
                                         bool showLink, const wxString& title,
                                         const wxPoint& pos)
    : wxDialog(parent, wxID_ANY, title, pos,
               wxSize(popup_layout::kWidth, popup_layout::kHeight),
               popup_layout::DialogStyle(), "dialog"),
      message(messageText),
      showDownloadLink(showLink) {
  const std::unique_ptr<wxFont> font(CreateBrandFont(14));
  SetBackgroundColour(ColourBackground);

  if (message.empty()) message = kDefaultMessage;
  if (showDownloadLink) message += kLinkSuffix;

  auto* content = new wxBoxSizer(wxVERTICAL);
  content->Add(popup_layout::MessageRow(popup_layout::CreateMessage(this, message, *font)), 0, 0,
               0);
  if (showDownloadLink) {
    content->Add(popup_layout::MessageRow(CreateDownloadLink(this, *font)), 0, 0, 0);
  }

  auto* cancel = new FlatButton(this, kCancelId, "Cancel", Secondary);
  Bind(EVT_FLATBUTTON_CLICKED, &ErrorPopup_Download::OnCancel, this, kCancelId);
  popup_layout::SetMainColumn(this, content, popup_layout::ButtonRow({cancel}));
  Centre(wxBOTH);
  platform::ExposeAsDialog(this, message);
  keyboard::HandleNavigationKeys(this, [cancel] { cancel->Click(); });
  cancel->SetFocus();
}

ErrorPopup_Download::~ErrorPopup_Download() = default;

wxString ErrorPopup_Download::DownloadPageUrl() {
  return wxString("https://") + wxString::FromUTF8(buildconfig::kDownloadPageHost) +
         "/consumer-storage/zentrivo/";
}

// The panel's close handler runs during Close; the toolkit deletes the popup once the
// pending events are done.
void ErrorPopup_Download::OnCancel(wxCommandEvent&) {
  Close(false);
  Destroy();
}
