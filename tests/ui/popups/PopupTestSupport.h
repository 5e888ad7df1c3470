// A stand-in for the main window as the popups' parent, and what the popup tests read off
// a popup.
#pragma once

#include <wx/frame.h>
#include <wx/stattext.h>

#include <string>
#include <vector>

#include "tests/support/GuiTestSupport.h"
#include "tests/ui/WindowTestSupport.h"
#include "ui/controls/FlatButton.h"
#include "ui/look/Palette.h"

// A borderless 728 x 538 frame centred on the screen, as the main window stands.
class ParentFrame {
 public:
  ParentFrame() {
    frame_ = new wxFrame(nullptr, wxID_ANY, "Zentrivo Launcher", wxDefaultPosition,
                         wxSize(728, 538), wxBORDER_NONE);
    frame_->SetBackgroundColour(wxColour(90, 90, 90));
    frame_->Centre(wxBOTH);
    frame_->Show();
    testsupport::PumpUntil([this] { return frame_->IsShownOnScreen(); });
  }
  ~ParentFrame() {
    uitest::DestroyAndWait(frame_);
  }
  ParentFrame(const ParentFrame&) = delete;
  ParentFrame& operator=(const ParentFrame&) = delete;
  wxFrame* Get() const { return frame_; }
  // Where a popup of the size is centred on the frame.
  wxPoint CentredPosition(const wxSize& popup) const {
    const wxRect rect = frame_->GetRect();
    return rect.GetPosition() +
           wxPoint((rect.width - popup.GetWidth()) / 2, (rect.height - popup.GetHeight()) / 2);
  }

 private:
  wxFrame* frame_ = nullptr;
};

// The label of a static text without the line breaks its wrapping put in.
inline std::string UnwrappedLabel(const wxStaticText* text) {
  wxString label = text->GetLabel();
  label.Replace("\n", " ");
  return label.ToStdString();
}

inline FlatButton* ButtonWithId(const wxWindow* popup, int id) {
  for (FlatButton* button : uitest::ChildrenOf<FlatButton>(popup)) {
    if (button->GetId() == id) return button;
  }
  return nullptr;
}
