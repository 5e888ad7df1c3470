// The popup that reports a failed start or download: the failure's message and, when the
// request asks for it, a link to the product's download page. It closes and destroys
// itself on Cancel; the opener's bound close handler runs during the close.
#pragma once

#include <wx/dialog.h>
#include <wx/string.h>

class ErrorPopup_Download : public wxDialog {
 public:
  // An empty message shows the default message.
  ErrorPopup_Download(wxWindow* parent, const wxString& message, bool showDownloadLink,
                      const wxString& title, const wxPoint& pos = wxDefaultPosition);
  ~ErrorPopup_Download() override;

  // https://<download page host>/consumer-storage/zentrivo/
  static wxString DownloadPageUrl();

 private:
  void OnCancel(wxCommandEvent& event);

  wxString message;
  bool showDownloadLink = false;
};
