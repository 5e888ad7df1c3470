// The main window's face given to the choice panels: they disable the header's close
// button while a request runs and enable it again afterwards.
#pragma once

class INotifyMainDlg {
 public:
  virtual ~INotifyMainDlg() = default;
  virtual void DisableCloseButton() = 0;
  virtual void EnableCloseButton() = 0;
};
