#include "platform/enter_key.h"

#include <windows.h>
#include <commctrl.h>
#include <wx/window.h>

namespace platform {
namespace {

constexpr UINT_PTR kSubclassId = 0x5a454b;  // any number of ours, one per window

bool IsEnter(const MSG* message) {
  return message != nullptr && message->wParam == VK_RETURN &&
         (message->message == WM_KEYDOWN || message->message == WM_CHAR ||
          message->message == WM_KEYUP);
}

bool IsPushButton(HWND window) {
  wchar_t name[16] = {};
  return GetClassNameW(window, name, 16) > 0 && lstrcmpiW(name, L"Button") == 0;
}

// The toolkit asks without a message (lParam 0) and looks at DLGC_WANTMESSAGE for Enter
// only; the dialog manager asks with the message itself.
LRESULT CALLBACK AskForEnter(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                             UINT_PTR, DWORD_PTR) {
  if (message == WM_NCDESTROY) RemoveWindowSubclass(window, AskForEnter, kSubclassId);
  // A system button acts on Space only; Enter clicks it as the dialog manager would.
  if (message == WM_KEYDOWN && wParam == VK_RETURN && IsPushButton(window)) {
    SendMessageW(window, BM_CLICK, 0, 0);
    return 0;
  }
  LRESULT result = DefSubclassProc(window, message, wParam, lParam);
  if (message == WM_GETDLGCODE &&
      (lParam == 0 || IsEnter(reinterpret_cast<const MSG*>(lParam)))) {
    result |= DLGC_WANTMESSAGE;
  }
  return result;
}

}  // namespace

void DeliverEnterKeyToWindow(wxWindow* window) {
  if (window == nullptr) return;
  SetWindowSubclass(static_cast<HWND>(window->GetHandle()), AskForEnter, kSubclassId, 0);
}

}  // namespace platform
