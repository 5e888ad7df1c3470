/*
 * Finds the focus stops by walking a top-level window's children depth first, and binds a char
 * hook that turns Tab, Shift+Tab and Escape into moves round those stops or the window's escape
 * action. The stops are gathered anew on each Tab, so buttons shown, hidden, enabled or disabled
 * since the last press are taken into account.
 */
#include "ui/controls/KeyboardNavigation.h"

#include <wx/anybutton.h>
#include <wx/event.h>
#include <wx/hyperlink.h>
#include <wx/window.h>

#include <algorithm>
#include <utility>

#include "ui/controls/FlatButton.h"

namespace keyboard {
namespace {

// Panels, strips and texts are never stops, whatever the toolkit thinks of them.
bool IsButtonOrLink(const wxWindow* window) {
  // FlatButton derives from wxPanel, not wxAnyButton, so it needs its own test.
  return dynamic_cast<const FlatButton*>(window) != nullptr ||
         dynamic_cast<const wxAnyButton*>(window) != nullptr ||
         dynamic_cast<const wxHyperlinkCtrlBase*>(window) != nullptr;
}

void CollectStops(const wxWindow* parent, std::vector<wxWindow*>& stops) {
  for (wxWindow* child : parent->GetChildren()) {
    if (child->IsTopLevel()) continue;  // popups have their own stops
    if (IsButtonOrLink(child)) {
      // A button or link is a leaf: it is a stop or nothing, and its children are never searched.
      if (child->IsShownOnScreen() && child->CanAcceptFocusFromKeyboard()) stops.push_back(child);
    } else {
      CollectStops(child, stops);
    }
  }
}

}  // namespace

std::vector<wxWindow*> FocusStops(const wxWindow* topLevel) {
  std::vector<wxWindow*> stops;
  CollectStops(topLevel, stops);
  return stops;
}

bool MoveFocus(const wxWindow* topLevel, bool forward) {
  const std::vector<wxWindow*> stops = FocusStops(topLevel);
  if (stops.empty()) return false;
  // A focus that is null or outside the stops gives end(), so the move starts from the first or
  // last stop.
  const auto current = std::find(stops.begin(), stops.end(), wxWindow::FindFocus());
  wxWindow* target = nullptr;
  if (current == stops.end()) {
    target = forward ? stops.front() : stops.back();
  } else if (forward) {
    // With three stops and the focus on the third, forward wraps round to the first.
    target = std::next(current) == stops.end() ? stops.front() : *std::next(current);
  } else {
    target = current == stops.begin() ? stops.back() : *std::prev(current);
  }
  target->SetFocusFromKbd();
  return true;
}

void HandleNavigationKeys(wxWindow* topLevel, std::function<void()> onEscape) {
  topLevel->Bind(wxEVT_CHAR_HOOK, [topLevel, onEscape = std::move(onEscape)](wxKeyEvent& event) {
    // Shift is masked out so that Shift+Tab matches too, while Ctrl+Tab or Alt+Tab go on
    // unhandled.
    const int modifiers = event.GetModifiers() & ~wxMOD_SHIFT;
    if (event.GetKeyCode() == WXK_TAB && modifiers == wxMOD_NONE) {
      // Taken even without a stop: the toolkit would otherwise focus panels and strips.
      MoveFocus(topLevel, !event.ShiftDown());
      return;
    }
    if (event.GetKeyCode() == WXK_ESCAPE && event.GetModifiers() == wxMOD_NONE) {
      if (onEscape) onEscape();
      return;
    }
    // Any other key goes on to the focused window.
    event.Skip();
  });
}

}  // namespace keyboard
