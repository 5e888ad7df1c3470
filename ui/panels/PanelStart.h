// The tool is installed and current: offers Start.
#pragma once

#include "ui/panels/ChoicePanel.h"

class FlatButton;

class PanelStart : public ChoicePanel {
 public:
  PanelStart(INotifyMainDlg* notify, wxWindow* parent);
  ~PanelStart() override;

 private:
  void OnStart(wxCommandEvent& event);

  FlatButton* startButton = nullptr;
};
