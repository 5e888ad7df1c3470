// Screen readers on Windows ask a window for its IAccessible (WM_GETOBJECT). The toolkit
// answers with the window's wxAccessible; ours says what the drawn control is and leaves
// every property it does not set (state, location, focus) to the system's standard
// object for the window, so enabled and shown follow the window by themselves.
#include "platform/accessibility.h"

#include <wx/access.h>
#include <wx/event.h>
#include <wx/window.h>

#include <windows.h>

#include <utility>

namespace platform {
namespace {

// The conditions under which the system lets a mouse click reach the window.
bool CanPress(wxWindow* window) { return window->IsEnabled() && window->IsShownOnScreen(); }

// A press asked for by a reader, queued on the window. It counts as user input, so the
// event loop holds it back wherever it holds back clicks (a yield to other kinds of
// events only), and it is dropped with the window.
class PressRequest : public wxEvent {
 public:
  PressRequest(wxEventType type, int id) : wxEvent(id, type) {}
  wxEvent* Clone() const override { return new PressRequest(*this); }
  wxEventCategory GetEventCategory() const override { return wxEVT_CATEGORY_USER_INPUT; }
};

wxDEFINE_EVENT(EVT_ACCESSIBLE_PRESS_REQUEST, PressRequest);
// The press itself, handled as a click's handler is (an exception included).
wxDEFINE_EVENT(EVT_ACCESSIBLE_PRESS, wxCommandEvent);

class Exposure : public wxAccessible {
 public:
  Exposure(wxWindow* window, wxAccRole role, wxString name)
      : wxAccessible(window), role_(role), name_(std::move(name)) {}

  void SetName(wxString name) { name_ = std::move(name); }
  void SetPress(std::function<void()> press, wxString actionName) {
    press_ = std::move(press);
    actionName_ = std::move(actionName);
  }
  void SetValue(int minimum, int maximum, std::function<int()> value) {
    minimum_ = minimum;
    maximum_ = maximum;
    value_ = std::move(value);
  }
  void Press() const {
    if (press_) press_();
  }

  wxAccStatus GetRole(int childId, wxAccRole* role) override {
    if (childId != wxACC_SELF) return wxACC_NOT_IMPLEMENTED;
    *role = role_;
    return wxACC_OK;
  }

  wxAccStatus GetName(int childId, wxString* name) override {
    if (childId != wxACC_SELF) return wxACC_NOT_IMPLEMENTED;
    *name = name_;
    return wxACC_OK;
  }

  wxAccStatus GetDefaultAction(int childId, wxString* actionName) override {
    if (childId != wxACC_SELF || !press_) return wxACC_NOT_IMPLEMENTED;
    *actionName = actionName_;
    return wxACC_OK;
  }

  // Answered at once; the press runs from the event loop, as a click would.
  wxAccStatus DoDefaultAction(int childId) override {
    if (childId != wxACC_SELF || !press_) return wxACC_NOT_IMPLEMENTED;
    wxWindow* window = GetWindow();
    if (window == nullptr || !CanPress(window)) return wxACC_FAIL;
    auto* request = new PressRequest(EVT_ACCESSIBLE_PRESS_REQUEST, window->GetId());
    request->SetEventObject(window);
    wxQueueEvent(window, request);
    return wxACC_OK;
  }

  // A progress bar's value as the system's own reads it: a percentage of the range.
  wxAccStatus GetValue(int childId, wxString* text) override {
    if (childId != wxACC_SELF || !value_) return wxACC_NOT_IMPLEMENTED;
    const int span = maximum_ - minimum_;
    const int percent = span > 0 ? (value_() - minimum_) * 100 / span : 0;
    *text = wxString::Format("%d%%", percent);
    return wxACC_OK;
  }

 private:
  wxAccRole role_;
  wxString name_;
  std::function<void()> press_;
  wxString actionName_;
  std::function<int()> value_;
  int minimum_ = 0;
  int maximum_ = 0;
};

Exposure* ExposureOf(wxWindow* window) {
  return window == nullptr ? nullptr : dynamic_cast<Exposure*>(window->GetAccessible());
}

void OnPressRequest(PressRequest& request) {
  auto* window = static_cast<wxWindow*>(request.GetEventObject());
  if (window == nullptr || !CanPress(window)) return;
  wxCommandEvent press(EVT_ACCESSIBLE_PRESS, window->GetId());
  press.SetEventObject(window);
  window->GetEventHandler()->SafelyProcessEvent(press);
}

void OnPress(wxCommandEvent& event) {
  Exposure* exposure = ExposureOf(static_cast<wxWindow*>(event.GetEventObject()));
  if (exposure != nullptr) exposure->Press();
}

void ExposePressable(wxWindow* window, wxAccRole role, const wxString& name,
                     std::function<void()> press, const wxString& actionName) {
  if (window == nullptr) return;
  auto* exposure = new Exposure(window, role, name);
  exposure->SetPress(std::move(press), actionName);
  window->SetAccessible(exposure);  // the window owns it
  window->Bind(EVT_ACCESSIBLE_PRESS_REQUEST, &OnPressRequest);
  window->Bind(EVT_ACCESSIBLE_PRESS, &OnPress);
}

}  // namespace

// The default actions' names are the system's own for these roles.
void ExposeAsButton(wxWindow* window, const wxString& name, std::function<void()> press) {
  ExposePressable(window, wxROLE_SYSTEM_PUSHBUTTON, name, std::move(press), "Press");
}

void ExposeAsLink(wxWindow* window, const wxString& name, std::function<void()> press) {
  ExposePressable(window, wxROLE_SYSTEM_LINK, name, std::move(press), "Jump");
}

void ExposeAsProgressBar(wxWindow* window, int minimum, int maximum,
                         std::function<int()> value) {
  if (window == nullptr) return;
  auto* exposure = new Exposure(window, wxROLE_SYSTEM_PROGRESSBAR, wxString());
  exposure->SetValue(minimum, maximum, std::move(value));
  window->SetAccessible(exposure);
}

void AnnounceValueChange(wxWindow* window) {
  if (ExposureOf(window) == nullptr) return;
  wxAccessible::NotifyEvent(wxACC_EVENT_OBJECT_VALUECHANGE, window, wxOBJID_CLIENT, wxACC_SELF);
}

void ExposeAsDialog(wxWindow* window, const wxString& name) {
  if (window == nullptr) return;
  if (Exposure* exposure = ExposureOf(window)) {
    exposure->SetName(name);
    return;
  }
  window->SetAccessible(new Exposure(window, wxROLE_SYSTEM_DIALOG, name));
}

void ExposeNativeButton(wxWindow* button, const wxString& name) {
  if (button == nullptr) return;
  // Said and pressed as the system's own object for a button would (not every system's
  // object knows the toolkit's buttons): the press is the button's own click message.
  ExposePressable(button, wxROLE_SYSTEM_PUSHBUTTON, name, [button] {
    SendMessageW(static_cast<HWND>(button->GetHWND()), BM_CLICK, 0, 0);
  }, "Press");
}

}  // namespace platform
