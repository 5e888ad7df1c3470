// What the four choice panels share: a 728 x 152 strip in the brand background with one
// centred message over an optional row of flat buttons, and the requests the buttons send
// to the application object (Start, Download/Update) with what follows them: the progress
// popup during a download, closing the main window on success, the error popup on failure.
#pragma once

#include <wx/window.h>

#include <initializer_list>

class INotifyMainDlg;
class wxDialog;
class wxSizer;

class ChoicePanel : public wxWindow {
 public:
  ~ChoicePanel() override;

  // The popup the panel has open (the progress popup during a download, then an error
  // popup), or null. The main window keeps it centred when it moves.
  wxDialog* GetActivePopup() const { return activePopup; }

  // Gives the keyboard focus to the panel's primary button (none on PanelWait).
  void FocusPrimaryButton();

 protected:
  // notify is null for the panel without buttons.
  ChoicePanel(wxWindow* parent, INotifyMainDlg* notify, const wxString& message);

  // No preferred width, 48 pixels high: the real size comes from the creation size and
  // the sizer.
  wxSize DoGetBestClientSize() const override;

  // Lays the panel out: the message centred above the button row (null: no buttons).
  // The primary button has the focus whenever the panel comes on show.
  void _LayoutPanel(wxSizer* buttonRow, wxWindow* primaryButton = nullptr);

  // The panel's buttons centred in a row of at least 648 x 26.
  static wxSizer* _ButtonRow(std::initializer_list<wxWindow*> buttons);

  // The Start request; closes the main window when the tool started.
  void _RequestStart();
  // The Download/Update request with its progress popup; closes the main window when the
  // installer started.
  void _RequestDownload();

 private:
  void OnErrorPopupClose(wxCloseEvent& event);
  void _OpenErrorPopup(int code, bool showDownloadLink);
  void _EnableButtons(bool enable);
  void _RestoreFocus();
  wxWindow* _MainWindow() const { return GetParent(); }

  wxWindow* message = nullptr;
  INotifyMainDlg* notify = nullptr;
  wxDialog* activePopup = nullptr;
  wxWindow* primary = nullptr;
  wxWindow* focusBeforeRequest = nullptr;  // a button of this panel, or null
};
