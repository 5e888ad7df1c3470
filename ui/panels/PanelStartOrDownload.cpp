/*
 * Panel for an installed tool with an update available. A secondary Start button on the left and a
 * primary Update button, each bound by its own id, run ChoicePanel's start and download requests.
 */
#include "ui/panels/PanelStartOrDownload.h"

#include "ui/controls/FlatButton.h"

namespace {
constexpr int kStartId = 0;
constexpr int kUpdateId = 1;
}  // namespace

PanelStartOrDownload::PanelStartOrDownload(INotifyMainDlg* notifyMainDlg, wxWindow* parent)
    : ChoicePanel(parent, notifyMainDlg,
                  "There is an update available for Orvanta Zentrivo.\n"
                  "Do you want to update?") {
  startButton = new FlatButton(this, kStartId, "Start", Secondary);
  updateButton = new FlatButton(this, kUpdateId, "Update", Primary);
  Bind(EVT_FLATBUTTON_CLICKED, &PanelStartOrDownload::OnStart, this, kStartId);
  Bind(EVT_FLATBUTTON_CLICKED, &PanelStartOrDownload::OnUpdate, this, kUpdateId);

  // Update, not Start, is the primary button and takes the focus.
  _LayoutPanel(_ButtonRow({startButton, updateButton}), updateButton);
}

PanelStartOrDownload::~PanelStartOrDownload() = default;

void PanelStartOrDownload::OnStart(wxCommandEvent&) { _RequestStart(); }

void PanelStartOrDownload::OnUpdate(wxCommandEvent&) { _RequestDownload(); }
