/*
 * Message-only panel: null notify, no button row and no primary button.
 */
#include "ui/panels/PanelWait.h"

PanelWait::PanelWait(wxWindow* parent) : ChoicePanel(parent, nullptr, "Please wait...") {
  _LayoutPanel(nullptr);
}

PanelWait::~PanelWait() = default;
