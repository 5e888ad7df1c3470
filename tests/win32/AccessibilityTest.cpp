// What a screen reader gets from the windows the program draws itself: the IAccessible
// of each window, asked for the way a reader asks (AccessibleObjectFromWindow).
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>

#include <windows.h>
#include <oleacc.h>

#include <string>

#include "platform/accessibility.h"
#include "tests/win32/ToolkitTest.h"

namespace {

// One reference to a window's IAccessible.
class Accessible {
 public:
  // Asks for the window's client object through the IAccessible interface. If the call fails,
  // object_ stays null and operator bool is false. The other members use object_ directly, so each
  // test asserts on the object before calling them.
  explicit Accessible(const wxWindow& window) {
    AccessibleObjectFromWindow(static_cast<HWND>(window.GetHWND()), static_cast<DWORD>(OBJID_CLIENT),
                               __uuidof(IAccessible), reinterpret_cast<void**>(&object_));
  }
  // Releases the single reference the constructor obtained. Copying is deleted so that this
  // release happens only once.
  ~Accessible() {
    if (object_ != nullptr) object_->Release();
  }
  Accessible(const Accessible&) = delete;
  Accessible& operator=(const Accessible&) = delete;

  explicit operator bool() const { return object_ != nullptr; }

  // Returns the role only when the call succeeds and the variant holds a VT_I4, and -1 otherwise.
  // VariantClear frees whatever the call left in the variant.
  long Role() const {
    VARIANT role;
    VariantInit(&role);
    const long result = SUCCEEDED(object_->get_accRole(Self(), &role)) && role.vt == VT_I4 ? role.lVal : -1;
    VariantClear(&role);
    return result;
  }
  // Follows the same pattern as Role. Callers mask the result with a state bit, and a failed call
  // gives -1, which has every bit set.
  long State() const {
    VARIANT state;
    VariantInit(&state);
    const long result = SUCCEEDED(object_->get_accState(Self(), &state)) && state.vt == VT_I4 ? state.lVal : -1;
    VariantClear(&state);
    return result;
  }
  std::wstring Name() const { return Text(&IAccessible::get_accName); }
  std::wstring Value() const { return Text(&IAccessible::get_accValue); }
  std::wstring DefaultAction() const { return Text(&IAccessible::get_accDefaultAction); }
  HRESULT DoDefaultAction() const { return object_->accDoDefaultAction(Self()); }

 private:
  // Builds the VARIANT that names the object itself (CHILDID_SELF) rather than one of its
  // children. It is passed by value to every IAccessible call.
  static VARIANT Self() {
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    return self;
  }
  std::wstring Text(HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, BSTR*)) const {
    BSTR text = nullptr;
    if (FAILED((object_->*get)(Self(), &text)) || text == nullptr) return L"<none>";
    std::wstring result(text, SysStringLen(text));
    SysFreeString(text);
    return result;
  }

  IAccessible* object_ = nullptr;
};

// Each test gets a shown 400x300 frame. TearDown destroys the frame and then drains the queued
// events.
class Win32Accessibility : public ToolkitTest {
 protected:
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "frame", wxDefaultPosition, wxSize(400, 300));
    frame_->Show();
  }
  void TearDown() override {
    frame_->Destroy();
    RunPending();
  }
  // The presses a reader asked for run from the event loop.
  static void RunPending() { wxTheApp->ProcessPendingEvents(); }

  // Creates a plain child window with no native control behind it. Whatever a reader sees comes
  // from the platform::Expose* calls. The frame owns the window.
  wxWindow* DrawnControl() { return new wxWindow(frame_, wxID_ANY, wxPoint(10, 10), wxSize(80, 30)); }

  wxFrame* frame_ = nullptr;
};

// DoDefaultAction returns S_OK at once and only queues the press. That is why presses stays 0
// until RunPending runs the queue.
TEST_F(Win32Accessibility, ADrawnButtonIsAPushButtonThatPressesLikeAClick) {
  int presses = 0;
  wxWindow* button = DrawnControl();
  platform::ExposeAsButton(button, "Download", [&presses] { ++presses; });
  const Accessible accessible(*button);
  ASSERT_TRUE(accessible);
  EXPECT_EQ(accessible.Role(), ROLE_SYSTEM_PUSHBUTTON);
  EXPECT_EQ(accessible.Name(), L"Download");
  EXPECT_EQ(accessible.DefaultAction(), L"Press");
  EXPECT_EQ(accessible.State() & STATE_SYSTEM_UNAVAILABLE, 0);
  ASSERT_EQ(accessible.DoDefaultAction(), S_OK);
  EXPECT_EQ(presses, 0) << "the reader gets its answer before the press runs";
  RunPending();
  EXPECT_EQ(presses, 1);
}

// A press is refused while the control is disabled or hidden. A press that was accepted and then
// disabled before the loop runs is dropped.
TEST_F(Win32Accessibility, APressIsRefusedOrDroppedWhereAClickWouldNotReach) {
  int presses = 0;
  wxWindow* button = DrawnControl();
  platform::ExposeAsButton(button, "Start", [&presses] { ++presses; });
  {
    const Accessible accessible(*button);
    button->Disable();
    EXPECT_NE(accessible.State() & STATE_SYSTEM_UNAVAILABLE, 0);
    EXPECT_NE(accessible.DoDefaultAction(), S_OK);
    button->Enable();
    button->Hide();
    EXPECT_NE(accessible.DoDefaultAction(), S_OK);
    button->Show();
    // Asked for, then disabled before the loop came round: dropped.
    ASSERT_EQ(accessible.DoDefaultAction(), S_OK);
    button->Disable();
    RunPending();
    EXPECT_EQ(presses, 0);
    button->Enable();
    // Asked for, then the window is gone: dropped with it.
    ASSERT_EQ(accessible.DoDefaultAction(), S_OK);
  }
  // The Accessible's scope has already closed, so the reference is released while the window still
  // exists. The queued press then outlives its window and must not run.
  delete button;
  RunPending();
  EXPECT_EQ(presses, 0);
}

TEST_F(Win32Accessibility, LinkProgressBarAndDialogAnswerWithTheirRoles) {
  wxWindow* link = DrawnControl();
  platform::ExposeAsLink(link, "Privacy", [] {});
  const Accessible linkAccessible(*link);
  EXPECT_EQ(linkAccessible.Role(), ROLE_SYSTEM_LINK);
  EXPECT_EQ(linkAccessible.Name(), L"Privacy");
  EXPECT_EQ(linkAccessible.DefaultAction(), L"Jump");

  // The value is a percentage of the range 0..200. 50 gives 25%, and after the change 200 gives
  // 100%.
  int value = 50;
  wxWindow* bar = DrawnControl();
  platform::ExposeAsProgressBar(bar, 0, 200, [&value] { return value; });
  const Accessible barAccessible(*bar);
  EXPECT_EQ(barAccessible.Role(), ROLE_SYSTEM_PROGRESSBAR);
  EXPECT_EQ(barAccessible.Value(), L"25%");
  value = 200;
  platform::AnnounceValueChange(bar);
  EXPECT_EQ(barAccessible.Value(), L"100%");

  platform::ExposeAsDialog(frame_, "Zentrivo");
  const Accessible dialog(*frame_);
  EXPECT_EQ(dialog.Role(), ROLE_SYSTEM_DIALOG);
  EXPECT_EQ(dialog.Name(), L"Zentrivo");
  // A second ExposeAsDialog call on the same frame renames it. The reference taken earlier reports
  // the new name.
  platform::ExposeAsDialog(frame_, "Downloading");
  EXPECT_EQ(dialog.Name(), L"Downloading");
}

TEST_F(Win32Accessibility, ANativeButtonIsNamedAndPressedAsByAClick) {
  // The visible label differs from the accessible name. The name comes only from
  // ExposeNativeButton.
  auto* close = new wxButton(frame_, wxID_ANY, wxString::FromUTF8("\xC3\x97"));
  int clicks = 0;
  close->Bind(wxEVT_BUTTON, [&clicks](wxCommandEvent&) { ++clicks; });
  platform::ExposeNativeButton(close, "Close");
  const Accessible accessible(*close);
  EXPECT_EQ(accessible.Role(), ROLE_SYSTEM_PUSHBUTTON);
  EXPECT_EQ(accessible.Name(), L"Close");
  ASSERT_EQ(accessible.DoDefaultAction(), S_OK);
  RunPending();
  EXPECT_EQ(clicks, 1);
}

}  // namespace
