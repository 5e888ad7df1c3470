// The popup shown when the installation check failed: Try again or Cancel. It closes and
// destroys itself when a button is clicked; the opener learns the answer from GetResult in
// the close handler it bound.
#pragma once

#include <wx/dialog.h>

// How the popup was answered.
enum PopupResult {
  PopupResultNone = 0,      // not yet, or closed some other way
  PopupResultTryAgain = 1,
  PopupResultCancel = 2,
};

class ErrorPopup_CheckInstall : public wxDialog {
 public:
  ErrorPopup_CheckInstall(wxWindow* parent, const wxString& title,
                          const wxPoint& pos = wxDefaultPosition);
  ~ErrorPopup_CheckInstall() override;

  int GetResult() const { return result; }

 private:
  void OnTryAgain(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  void _Answer(int answer);

  int result = PopupResultNone;
};
