/*
 * Redirects mouse input by screen position to registered windows while a button is held, through
 * one process-wide wxEventFilter. Motion and left-up events are examined only while no window
 * holds an explicit capture. A registered window loses events that come from outside its own
 * rectangle. Grabbed events at any other window are copied to the registered window under the
 * pointer, with a leave event when that target changes. The filter is installed with the first
 * window and removed with the last.
 */
#include "platform/mouse_delivery.h"

#include <wx/event.h>
#include <wx/eventfilter.h>
#include <wx/window.h>

#include <algorithm>
#include <vector>

namespace platform {
namespace {

class MouseDelivery : public wxEventFilter {
 public:
  void Add(wxWindow* window) {
    if (std::find(windows_.begin(), windows_.end(), window) != windows_.end()) return;
    if (windows_.empty()) wxEvtHandler::AddFilter(this);
    windows_.push_back(window);
  }

  void Remove(wxWindow* window) {
    const auto found = std::find(windows_.begin(), windows_.end(), window);
    if (found == windows_.end()) return;
    windows_.erase(found);
    // Clearing hovered_ keeps FilterEvent from later sending a leave event to the removed window.
    if (hovered_ == window) hovered_ = nullptr;
    if (windows_.empty()) wxEvtHandler::RemoveFilter(this);
  }

  int FilterEvent(wxEvent& event) override {
    const wxEventType type = event.GetEventType();
    if (type != wxEVT_MOTION && type != wxEVT_LEFT_UP) return Event_Skip;
    auto* origin = wxDynamicCast(event.GetEventObject(), wxWindow);
    // During an explicit capture, events are left to the capturing window.
    if (origin == nullptr || wxWindow::GetCapture() != nullptr) return Event_Skip;
    auto& mouse = static_cast<wxMouseEvent&>(event);
    const wxPoint screen = origin->ClientToScreen(mouse.GetPosition());

    if (IsRegistered(origin)) {
      // Only the implicit grab brings a registered window input from outside itself.
      return origin->GetScreenRect().Contains(screen) ? Event_Skip : Event_Processed;
    }
    // A left-up counts as grabbed even though no button is down any more.
    const bool grabbed = type == wxEVT_LEFT_UP || mouse.ButtonIsDown(wxMOUSE_BTN_ANY);
    if (!grabbed) return Event_Skip;

    // When registered windows overlap, the first in registration order wins.
    wxWindow* target = RegisteredWindowAt(screen);
    if (hovered_ != nullptr && hovered_ != target) {
      Forward(mouse, wxEVT_LEAVE_WINDOW, hovered_, screen);
    }
    // After left-up nothing is hovered, so the next grab starts without a stale leave event.
    hovered_ = type == wxEVT_LEFT_UP ? nullptr : target;
    if (target != nullptr) Forward(mouse, type, target, screen);
    // The original event still reaches the window it was sent to.
    return Event_Skip;
  }

 private:
  bool IsRegistered(wxWindow* window) const {
    return std::find(windows_.begin(), windows_.end(), window) != windows_.end();
  }

  wxWindow* RegisteredWindowAt(const wxPoint& screen) const {
    for (wxWindow* window : windows_) {
      if (window->IsShownOnScreen() && window->IsEnabled() &&
          window->GetScreenRect().Contains(screen)) {
        return window;
      }
    }
    return nullptr;
  }

  static void Forward(const wxMouseEvent& mouse, wxEventType type, wxWindow* target,
                      const wxPoint& screen) {
    wxMouseEvent copy(mouse);
    copy.SetEventType(type);
    copy.SetEventObject(target);
    copy.SetId(target->GetId());
    // The shared screen point is turned back into the target's own client coordinates.
    copy.SetPosition(target->ScreenToClient(screen));
    target->GetEventHandler()->ProcessEvent(copy);
  }

  std::vector<wxWindow*> windows_;
  wxWindow* hovered_ = nullptr;  // registered window last given grabbed motion
};

MouseDelivery& Delivery() {
  // A function-local static, so the one filter lives until program exit.
  static MouseDelivery delivery;
  return delivery;
}

}  // namespace

void DeliverMouseByPosition(wxWindow* window) {
  if (window != nullptr) Delivery().Add(window);
}

void StopDeliveringMouseByPosition(wxWindow* window) { Delivery().Remove(window); }

}  // namespace platform
