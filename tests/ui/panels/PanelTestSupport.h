// The main window with a choice panel on show, as after the installation check.
#pragma once

#include <wx/hyperlink.h>
#include <wx/stattext.h>

#include <string>

#include "app/LauncherEvents.h"
#include "tests/ui/windows/MainWindowFixture.h"
#include "ui/controls/FlatButton.h"
#include "ui/popups/ErrorPopup_Download.h"
#include "ui/popups/ProgressPopup.h"

class PanelTest : public MainWindowTest {
 protected:
  // Shows the panel the report asks for and ends the check.
  ChoicePanel* ShowChoice(wxEventType report) {
    Report(report);
    Report(EVT_CHECK_FINISHED);
    ChoicePanel* panel = ShownPanel();
    if (panel != nullptr) testsupport::PumpUntil([panel] { return panel->IsShownOnScreen(); });
    testsupport::PumpFor(std::chrono::milliseconds(100));
    return panel;
  }

  static FlatButton* Button(const wxWindow* panel, int id) {
    for (FlatButton* button : uitest::ChildrenOf<FlatButton>(panel)) {
      if (button->GetId() == id) return button;
    }
    return nullptr;
  }

  // A real click on the panel's button.
  static void ClickButton(const wxWindow* panel, int id) {
    FlatButton* button = Button(panel, id);
    ASSERT_NE(button, nullptr) << "no button " << id;
    uitest::ClickAt(uitest::CentreOnScreen(button));
  }

  // Every flat button of the panel is enabled (or, with false, disabled).
  static bool ButtonsEnabled(const wxWindow* panel, bool enabled = true) {
    for (FlatButton* button : uitest::ChildrenOf<FlatButton>(panel)) {
      if (button->IsEnabled() != enabled) return false;
    }
    return true;
  }

  static ErrorPopup_Download* ErrorPopup() {
    const auto popups = uitest::TopLevelWindowsOf<ErrorPopup_Download>();
    return popups.size() == 1 ? popups[0] : nullptr;
  }

  static std::string MessageOf(const wxWindow* popup) {
    const auto texts = uitest::ChildrenOf<wxStaticText>(popup);
    if (texts.empty()) return "";
    wxString label = texts[0]->GetLabel();
    label.Replace("\n", " ");
    return label.ToStdString();
  }

  wxPoint CentredOnWindow(const wxSize& size) const {
    const wxRect rect = window->GetRect();
    return rect.GetPosition() +
           wxPoint((rect.width - size.GetWidth()) / 2, (rect.height - size.GetHeight()) / 2);
  }
};
