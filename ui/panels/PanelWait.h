// Shown while the installation check runs: "Please wait...", no buttons.
#pragma once

#include "ui/panels/ChoicePanel.h"

class PanelWait : public ChoicePanel {
 public:
  explicit PanelWait(wxWindow* parent);
  ~PanelWait() override;
};
