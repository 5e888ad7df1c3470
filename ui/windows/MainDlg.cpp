#include "ui/windows/MainDlg.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>

#include <array>
#include <memory>

#include "app/LauncherEvents.h"
#include "platform/window_frame.h"
#include "ui/controls/KeyboardNavigation.h"
#include "ui/look/Palette.h"
#include "ui/look/ResourceIds.h"
#include "ui/look/ShownPicture.h"
#include "ui/panels/PanelDownload.h"
#include "ui/panels/PanelStart.h"
#include "ui/panels/PanelStartOrDownload.h"
#include "ui/panels/PanelWait.h"
#include "ui/popups/ErrorPopup_CheckInstall.h"
#include "ui/popups/PopupLayout.h"
#include "ui/windows/MainDlgHeader.h"

wxBEGIN_EVENT_TABLE(MainDlg, wxFrame)
  EVT_COMMAND(wxID_ANY, EVT_CHECK_FAILED, MainDlg::OnCheckFailed)
  EVT_COMMAND(wxID_ANY, EVT_CHECK_FINISHED, MainDlg::OnCheckFinished)
  EVT_COMMAND(wxID_ANY, EVT_SHOW_PANEL_START, MainDlg::OnShowPanelStart)
  EVT_COMMAND(wxID_ANY, EVT_SHOW_PANEL_START_OR_DOWNLOAD, MainDlg::OnShowPanelStartOrDownload)
  EVT_COMMAND(wxID_ANY, EVT_SHOW_PANEL_DOWNLOAD, MainDlg::OnShowPanelDownload)
  EVT_MOVE(MainDlg::OnMove)
wxEND_EVENT_TABLE()

MainDlg::MainDlg(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                 const wxSize& size, long style, const wxString& name)
    : wxFrame(parent, id, title, pos, size, platform::TopLevelWindowStyle(style), name) {
  // Shows through only where the background picture is missing.
  SetBackgroundColour(ColourBackground);
  checkPopup = nullptr;
  CreateControls();
  panelWait->Show();
  currentPanel = panelWait;
  LayoutChildren();
  Centre(wxBOTH);
  // Escape closes the window only when the close button could.
  keyboard::HandleNavigationKeys(this, [this] { header->ClickCloseButton(); });
}

MainDlg::~MainDlg() = default;

// Without the background picture the controls are created all the same and the picture's
// place stays empty (LayoutChildren keeps it), so the panels keep their position. No
// picture control is made for it: the toolkit's Windows control may draw its picture
// itself, and an invalid one fails there.
void MainDlg::CreateControls() {
  const wxBitmapBundle picture =
      LoadShownPicture(kResourceBackground, kBackgroundShownSize, GetDPIScaleFactor());
  header = new MainDlgHeader(this);
  if (picture.IsOk()) {
    background = new wxStaticBitmap(this, wxID_ANY, picture, wxDefaultPosition, wxDefaultSize,
                                    0, "staticBitmap");
  }
  panelWait = new PanelWait(this);
}

// The panels with buttons are made when the check first reports, not before the window
// first shows: only PanelWait is seen until then, and the window appears sooner.
void MainDlg::_CreateChoicePanels() {
  if (panelStart != nullptr) return;
  panelStart = new PanelStart(this, this);
  panelStartOrDownload = new PanelStartOrDownload(this, this);
  panelDownload = new PanelDownload(this, this);
  panelStart->Hide();
  panelStartOrDownload->Hide();
  panelDownload->Hide();
}

// A temporary sizer places the three windows; the window keeps no sizer of its own.
void MainDlg::LayoutChildren() {
  const std::unique_ptr<wxBoxSizer> column(new wxBoxSizer(wxVERTICAL));
  column->Add(header, 0, 0, 0);
  if (background != nullptr) {
    column->Add(background, 0, 0, 0);
  } else {
    column->Add(kBackgroundShownSize.GetWidth(), kBackgroundShownSize.GetHeight());
  }
  column->Add(currentPanel, 0, 0, 0);
  column->SetDimension(wxPoint(0, 0), wxSize(728, 538));
  column->FitInside(this);
}

void MainDlg::ShowPanel(ChoicePanel* panel) {
  for (ChoicePanel* each : _Panels()) {
    if (each != nullptr && each != panel) each->Hide();
  }
  panel->Show();
  currentPanel = panel;
  LayoutChildren();
  panel->FocusPrimaryButton();
}

std::array<ChoicePanel*, 4> MainDlg::_Panels() const {
  return {panelWait, panelStart, panelStartOrDownload, panelDownload};
}

void MainDlg::DisableCloseButton() { header->GetCloseButton()->Disable(); }

void MainDlg::EnableCloseButton() { header->GetCloseButton()->Enable(); }

void MainDlg::OnCheckFinished(wxCommandEvent&) { EnableCloseButton(); }

void MainDlg::OnShowPanelStart(wxCommandEvent&) {
  _CreateChoicePanels();
  ShowPanel(panelStart);
}

void MainDlg::OnShowPanelStartOrDownload(wxCommandEvent&) {
  _CreateChoicePanels();
  ShowPanel(panelStartOrDownload);
}

void MainDlg::OnShowPanelDownload(wxCommandEvent&) {
  _CreateChoicePanels();
  ShowPanel(panelDownload);
}

void MainDlg::OnCheckFailed(wxCommandEvent&) {
  auto* popup = new ErrorPopup_CheckInstall(this, wxEmptyString, wxDefaultPosition);
  CentrePopupOn(popup, GetRect());
  popup->Bind(wxEVT_CLOSE_WINDOW, &MainDlg::OnCheckPopupClose, this);
  popup->Show();
  checkPopup = popup;
}

// The popup destroys itself after its close; this window never does.
void MainDlg::OnCheckPopupClose(wxCloseEvent& event) {
  auto* popup = static_cast<ErrorPopup_CheckInstall*>(event.GetEventObject());
  popup->Unbind(wxEVT_CLOSE_WINDOW, &MainDlg::OnCheckPopupClose, this);
  const int result = popup->GetResult();
  checkPopup = nullptr;
  if (result == PopupResultTryAgain) {
    wxTheApp->QueueEvent(new wxCommandEvent(EVT_RETRY_CHECK, 0));  // PanelWait stays
    return;
  }
  Close(false);  // Cancel, or closed some other way: the program ends
}

void MainDlg::OnMove(wxMoveEvent& event) {
  const wxRect window(event.GetPosition(), GetSize());
  // Moves may arrive while the frame is still being built.
  for (ChoicePanel* panel : _Panels()) {
    if (panel != nullptr) CentrePopupOn(panel->GetActivePopup(), window);
  }
  CentrePopupOn(checkPopup, window);
  event.Skip();
}
