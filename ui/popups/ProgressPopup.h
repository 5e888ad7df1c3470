// The popup a download shows while the installer workflow runs: step text, percentage,
// bar and Cancel. The workflow runs on the user-interface thread, so SetProgress is also
// where the toolkit gets to handle clicks (Cancel among them), repaints and timers.
#pragma once

#include <wx/dialog.h>
#include <wx/string.h>

class FlatButton;
class ProgressBar;
class wxStaticText;

class ProgressPopup : public wxDialog {
 public:
  explicit ProgressPopup(wxWindow* parent);
  ~ProgressPopup() override;

  // Shows value (0..100) and the step text, and lets pending clicks, repaints and timers
  // through.
  // A value above 100 closes (hides) the popup, after the pending clicks. An unchanged value leaves the bar and the
  // percentage alone; its text, when not empty, is still shown.
  void SetProgress(int value, const wxString& text);

  // The user pressed Cancel (never cleared).
  bool IsCancelled() const { return cancelled; }

 private:
  void OnCancel(wxCommandEvent& event);

  wxStaticText* statusText = nullptr;
  wxStaticText* percentText = nullptr;
  ProgressBar* progressBar = nullptr;
  FlatButton* cancelButton = nullptr;
  int value = 0;
  int range = 100;
  bool cancelled = false;

  wxDECLARE_EVENT_TABLE();
};
