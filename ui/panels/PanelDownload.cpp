/*
 * Panel for a tool that is not installed. Its single primary Download button is bound by id on the
 * panel and runs ChoicePanel's download request, which shows the progress popup.
 */
#include "ui/panels/PanelDownload.h"

#include "ui/controls/FlatButton.h"

namespace {
constexpr int kDownloadId = 1;
}  // namespace

PanelDownload::PanelDownload(INotifyMainDlg* notifyMainDlg, wxWindow* parent)
    : ChoicePanel(parent, notifyMainDlg,
                  "Orvanta Zentrivo is not installed on your computer.\n"
                  "Do you want to download Orvanta Zentrivo?") {
  downloadButton = new FlatButton(this, kDownloadId, "Download", Primary);
  Bind(EVT_FLATBUTTON_CLICKED, &PanelDownload::OnDownload, this, kDownloadId);

  _LayoutPanel(_ButtonRow({downloadButton}), downloadButton);
}

PanelDownload::~PanelDownload() = default;

void PanelDownload::OnDownload(wxCommandEvent&) { _RequestDownload(); }
