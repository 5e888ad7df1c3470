// The title strip at the top of every popup: the logo on the title-bar colour.
#pragma once

#include <wx/window.h>

class CommonPopup_Title : public wxWindow {
 public:
  explicit CommonPopup_Title(wxWindow* parent);
  ~CommonPopup_Title() override;
};
