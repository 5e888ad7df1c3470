/*
 * Panel for an installed, current tool. Its single primary Start button is bound by id on the
 * panel and runs ChoicePanel's start request, which closes the main window once the tool has
 * started.
 */
#include "ui/panels/PanelStart.h"

#include "ui/controls/FlatButton.h"

namespace {
constexpr int kStartId = 1;
}  // namespace

PanelStart::PanelStart(INotifyMainDlg* notifyMainDlg, wxWindow* parent)
    : ChoicePanel(parent, notifyMainDlg,
                  "Orvanta Zentrivo is installed on your computer.\n"
                  "Do you want to start Orvanta Zentrivo ?") {
  startButton = new FlatButton(this, kStartId, "Start", Primary);
  Bind(EVT_FLATBUTTON_CLICKED, &PanelStart::OnStart, this, kStartId);

  _LayoutPanel(_ButtonRow({startButton}), startButton);
}

PanelStart::~PanelStart() = default;

void PanelStart::OnStart(wxCommandEvent&) { _RequestStart(); }
