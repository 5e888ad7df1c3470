// The tool is not installed: offers Download.
#pragma once

#include "ui/panels/ChoicePanel.h"

class FlatButton;

class PanelDownload : public ChoicePanel {
 public:
  PanelDownload(INotifyMainDlg* notify, wxWindow* parent);
  ~PanelDownload() override;

 private:
  void OnDownload(wxCommandEvent& event);

  FlatButton* downloadButton = nullptr;
};
