// The main window as the launcher shows it, and the parts of it the tests look at.
#pragma once

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/statbmp.h>
#include <wx/weakref.h>

#include <chrono>
#include <vector>

#include "tests/support/GuiTestSupport.h"
#include "tests/ui/WindowTestSupport.h"
#include "ui/panels/ChoicePanel.h"
#include "ui/panels/PanelDownload.h"
#include "ui/panels/PanelStart.h"
#include "ui/panels/PanelStartOrDownload.h"
#include "ui/panels/PanelWait.h"
#include "ui/windows/MainDlg.h"
#include "ui/windows/MainDlgHeader.h"

class MainWindowTest : public testing::Test {
 protected:
  void SetUp() override { OpenWindow(); }

  void TearDown() override { CloseWindow(); }

  // A fresh main window (the one before, if any, destroyed), with PanelWait on show.
  void OpenWindow() {
    CloseWindow();
    window = new MainDlg(nullptr, wxID_ANY, "Zentrivo Launcher");
    alive = window;
    window->Show();
    testsupport::PumpUntil([this] { return window->IsShownOnScreen(); });
    testsupport::PumpFor(std::chrono::milliseconds(100));
    const auto headers = uitest::ChildrenOf<MainDlgHeader>(window);
    ASSERT_EQ(headers.size(), 1u);
    header = headers[0];
    closeButton = header->GetCloseButton();
  }

  void CloseWindow() {
    if (alive) uitest::DestroyAndWait(window);
  }

  // The one panel on show; null when none or several are.
  ChoicePanel* ShownPanel() const {
    ChoicePanel* shown = nullptr;
    for (ChoicePanel* panel : uitest::ChildrenOf<ChoicePanel>(window)) {
      if (!panel->IsShown()) continue;
      if (shown != nullptr) return nullptr;
      shown = panel;
    }
    return shown;
  }

  template <class Panel>
  Panel* FindPanel() const {
    const auto panels = uitest::ChildrenOf<Panel>(window);
    return panels.size() == 1 ? panels[0] : nullptr;
  }

  // Queues a report of the check thread and lets it arrive.
  void Report(wxEventType type) {
    wxQueueEvent(window, new wxCommandEvent(type, 0));
    testsupport::PumpFor(std::chrono::milliseconds(50));
  }

  // The main window goes (the toolkit deletes it after a close).
  bool WaitUntilWindowDestroyed() { return uitest::WaitUntilDestroyed(alive); }

  // The main window is still there (not destroyed by the toolkit after a close).
  bool WindowAlive() const { return alive.get() != nullptr && !uitest::IsGoing(window); }

  MainDlg* window = nullptr;
  wxWeakRef<wxWindow> alive;
  MainDlgHeader* header = nullptr;
  wxButton* closeButton = nullptr;
};
