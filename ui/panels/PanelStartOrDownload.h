// The tool is installed and an update is available: offers Start and Update.
#pragma once

#include "ui/panels/ChoicePanel.h"

class FlatButton;

class PanelStartOrDownload : public ChoicePanel {
 public:
  PanelStartOrDownload(INotifyMainDlg* notify, wxWindow* parent);
  ~PanelStartOrDownload() override;

 private:
  void OnStart(wxCommandEvent& event);
  void OnUpdate(wxCommandEvent& event);

  FlatButton* startButton = nullptr;
  FlatButton* updateButton = nullptr;
};
