// The popups from the keyboard: where the focus starts, Tab round the buttons (and the
// link), Enter and Space on the focused button, Escape as Cancel.
#include <gtest/gtest.h>
#include <wx/hyperlink.h>
#include <wx/weakref.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "tests/ui/popups/PopupTestSupport.h"
#include "ui/popups/ErrorPopup_CheckInstall.h"
#include "ui/popups/ErrorPopup_Download.h"
#include "ui/popups/ProgressPopup.h"

namespace {

using namespace std::chrono_literals;

// "#n" for the flat button with id n, "link" for the download-page link.
std::string NameOf(const wxWindow* window) {
  if (window == nullptr) return "(none)";
  if (dynamic_cast<const FlatButton*>(window) != nullptr) return "#" + std::to_string(window->GetId());
  if (dynamic_cast<const wxHyperlinkCtrlBase*>(window) != nullptr) return "link";
  return "other";
}

std::string Focused() { return NameOf(wxWindow::FindFocus()); }

std::string FocusAfterTab(int modifiers, const std::string& expected) {
  uitest::PressKey(WXK_TAB, modifiers);
  testsupport::PumpUntil([&] { return Focused() == expected; }, 2000ms);
  return Focused();
}

// A popup as its opener shows it, with the keyboard (given by the window manager to the
// window that comes up).
wxDialog* ShowWithKeyboard(wxDialog* popup) {
  popup->Show();
  testsupport::PumpUntil([popup] { return popup->IsShownOnScreen(); });
  EXPECT_TRUE(uitest::GiveKeyboardFocus(popup));
  return popup;
}

struct PopupKind {
  const char* what;
  std::function<wxDialog*(wxWindow* parent)> create;
  std::string firstFocus;             // empty: the popup's only button
  std::vector<std::string> tabOrder;  // from the first focus on, round to it
};

const std::vector<PopupKind>& PopupKinds() {
  static const std::vector<PopupKind> kinds = {
      // TryAgain (id 0, Primary) first; Cancel (id 1) on its left.
      {"check popup",
       [](wxWindow* parent) { return new ErrorPopup_CheckInstall(parent, wxEmptyString); },
       "#0", {"#1", "#0"}},
      {"download popup",
       [](wxWindow* parent) {
         return new ErrorPopup_Download(parent, wxEmptyString, false, wxEmptyString,
                                        wxDefaultPosition);
       },
       "#0", {"#0"}},
      {"download popup with the link",
       [](wxWindow* parent) {
         return new ErrorPopup_Download(parent, wxEmptyString, true, wxEmptyString,
                                        wxDefaultPosition);
       },
       "#0", {"link", "#0"}},
      {"progress popup", [](wxWindow* parent) { return new ProgressPopup(parent); }, "", {}},
  };
  return kinds;
}

}  // namespace

TEST(PopupKeyboardTest, TheFocusStartsOnTheDefaultButtonAndTabGoesRound) {
  for (const PopupKind& kind : PopupKinds()) {
    SCOPED_TRACE(kind.what);
    ParentFrame parent;
    wxDialog* popup = ShowWithKeyboard(kind.create(parent.Get()));
    auto* first = dynamic_cast<FlatButton*>(wxWindow::FindFocus());
    ASSERT_NE(first, nullptr) << Focused();
    EXPECT_EQ(first->GetParent(), popup);
    if (!kind.firstFocus.empty()) {
      EXPECT_EQ(Focused(), kind.firstFocus);
    }
    EXPECT_TRUE(first->ShowsFocusRing());

    const std::string start = Focused();
    for (const std::string& expected : kind.tabOrder) {
      EXPECT_EQ(FocusAfterTab(wxMOD_NONE, expected), expected);
    }
    // Back from the start: the stop before it, round.
    const size_t stops = kind.tabOrder.size();
    const std::string before = stops >= 2 ? kind.tabOrder[stops - 2] : start;
    EXPECT_EQ(FocusAfterTab(wxMOD_SHIFT, before), before);
    uitest::DestroyAndWait(popup);
  }
}

TEST(PopupKeyboardTest, CheckPopupAnswersByKey) {
  const struct {
    const char* what;
    std::vector<int> keys;
    int result;
  } cases[] = {
      {"Enter on Try again", {WXK_RETURN}, PopupResultTryAgain},
      {"Space on Try again", {WXK_SPACE}, PopupResultTryAgain},
      {"Tab to Cancel, Enter", {WXK_TAB, WXK_RETURN}, PopupResultCancel},
      {"Escape", {WXK_ESCAPE}, PopupResultCancel},
      {"Escape with the focus on Cancel", {WXK_TAB, WXK_ESCAPE}, PopupResultCancel},
  };
  for (const auto& run : cases) {
    SCOPED_TRACE(run.what);
    ParentFrame parent;
    auto* popup = new ErrorPopup_CheckInstall(parent.Get(), wxEmptyString);
    int result = -1;
    popup->Bind(wxEVT_CLOSE_WINDOW, [&result, popup](wxCloseEvent&) { result = popup->GetResult(); });
    const wxWeakRef<wxWindow> watched(popup);
    ShowWithKeyboard(popup);
    for (int key : run.keys) uitest::PressKey(key);
    EXPECT_TRUE(uitest::WaitUntilDestroyed(watched));
    EXPECT_EQ(result, run.result);
  }
}

TEST(PopupKeyboardTest, DownloadPopupClosesByEscapeEnterOrSpace) {
  for (int key : {WXK_ESCAPE, WXK_RETURN, WXK_SPACE}) {
    SCOPED_TRACE(key);
    ParentFrame parent;
    auto* popup =
        new ErrorPopup_Download(parent.Get(), wxEmptyString, true, wxEmptyString, wxDefaultPosition);
    int closes = 0;
    popup->Bind(wxEVT_CLOSE_WINDOW, [&closes](wxCloseEvent&) { ++closes; });
    const wxWeakRef<wxWindow> watched(popup);
    ShowWithKeyboard(popup);
    uitest::PressKey(key);
    EXPECT_TRUE(uitest::WaitUntilDestroyed(watched));
    EXPECT_EQ(closes, 1);
  }
}

TEST(PopupKeyboardTest, SpaceOnTheLinkOpensTheDownloadPage) {
  ParentFrame parent;
  auto* popup =
      new ErrorPopup_Download(parent.Get(), wxEmptyString, true, wxEmptyString, wxDefaultPosition);
  std::vector<std::string> opened;
  // Taken here instead of a browser being started.
  popup->Bind(wxEVT_HYPERLINK, [&opened](wxHyperlinkEvent& event) {
    opened.push_back(event.GetURL().ToStdString());
  });
  ShowWithKeyboard(popup);
  ASSERT_EQ(FocusAfterTab(wxMOD_NONE, "link"), "link");
  uitest::PressKey(WXK_SPACE);
  testsupport::PumpUntil([&] { return !opened.empty(); }, 2000ms);
  EXPECT_EQ(opened, std::vector<std::string>{ErrorPopup_Download::DownloadPageUrl().ToStdString()});
  EXPECT_TRUE(popup->IsShown());  // the popup stays, as after a click on the link
  uitest::DestroyAndWait(popup);
}

TEST(PopupKeyboardTest, EscapeCancelsTheDownloadOnceWhileSetProgressRuns) {
  ParentFrame parent;
  auto* popup = new ProgressPopup(parent.Get());
  ShowWithKeyboard(popup);
  popup->SetProgress(30, "Downloading Zentrivo Installer...");
  FlatButton* cancel = uitest::ChildrenOf<FlatButton>(popup).at(0);

  // Nothing but SetProgress runs the event loop from here on, as during a download.
  uitest::PressKeyFromOutside("Escape");
  // A bound for a busy machine (the key can take seconds to come through Wine there); the
  // loop ends as soon as the key has taken effect.
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (!popup->IsCancelled() && std::chrono::steady_clock::now() < end) {
    popup->SetProgress(30, wxEmptyString);
  }
  EXPECT_TRUE(popup->IsCancelled());
  EXPECT_FALSE(cancel->IsEnabled());
  EXPECT_TRUE(popup->IsShown());  // the workflow ends the popup, not the key

  // The disabled Cancel takes no more keys, and nothing else in the popup does.
  for (const char* key : {"Escape", "Return", "space", "Tab"}) uitest::PressKeyFromOutside(key);
  popup->SetProgress(31, "Downloading Zentrivo Installer...");
  EXPECT_TRUE(popup->IsCancelled());
  EXPECT_FALSE(cancel->IsEnabled());
  EXPECT_FALSE(cancel->HasFocus() && cancel->ShowsFocusRing());
  uitest::DestroyAndWait(popup);
}
