// The program's main window: frameless and fixed in size, a header strip with logo and
// close button, the background picture, and one of four choice panels below it, switched
// by the installation check's reports.
#pragma once

#include <wx/frame.h>

#include <array>

#include "ui/windows/INotifyMainDlg.h"

class ChoicePanel;
class ErrorPopup_CheckInstall;
class MainDlgHeader;
class PanelDownload;
class PanelStart;
class PanelStartOrDownload;
class PanelWait;
class wxStaticBitmap;

class MainDlg : public wxFrame, public INotifyMainDlg {
 public:
  MainDlg(wxWindow* parent, wxWindowID id, const wxString& title,
          const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(728, 538),
          long style = 0, const wxString& name = "frame");
  ~MainDlg() override;

  void DisableCloseButton() override;
  void EnableCloseButton() override;

  // Shows the panel, hides the others and lays the window out again.
  void ShowPanel(ChoicePanel* panel);

 private:
  void CreateControls();
  void _CreateChoicePanels();
  void LayoutChildren();
  std::array<ChoicePanel*, 4> _Panels() const;

  void OnCheckFailed(wxCommandEvent& event);
  void OnCheckFinished(wxCommandEvent& event);
  void OnShowPanelStart(wxCommandEvent& event);
  void OnShowPanelStartOrDownload(wxCommandEvent& event);
  void OnShowPanelDownload(wxCommandEvent& event);
  void OnCheckPopupClose(wxCloseEvent& event);
  void OnMove(wxMoveEvent& event);

  MainDlgHeader* header = nullptr;
  wxStaticBitmap* background = nullptr;  // null when the picture is missing
  PanelWait* panelWait = nullptr;
  // The three below are null until the check first reports.
  PanelStart* panelStart = nullptr;
  PanelStartOrDownload* panelStartOrDownload = nullptr;
  PanelDownload* panelDownload = nullptr;
  ChoicePanel* currentPanel = nullptr;
  ErrorPopup_CheckInstall* checkPopup = nullptr;  // not owned: it destroys itself

  wxDECLARE_EVENT_TABLE();
};
