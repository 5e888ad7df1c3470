// Mouse input by position, as Windows delivers it: motion and button-up messages go to
// the window under the pointer unless a window has captured the mouse.
//
// X differs: while a mouse button is held, the window where it went down owns the pointer
// (an implicit grab), so that window keeps receiving motion and the button-up even far
// outside itself, and the window under the pointer receives nothing. Owner-drawn controls
// written for the Windows rule register here; while a button is held down they then see
// exactly what Windows would show them:
//  - motion and the button-up over them, also when the button went down elsewhere (a
//    leave when the pointer moves on);
//  - nothing while the pointer is outside them, also when the button went down on them.
// An explicit capture (wxWindow::CaptureMouse) is the same on both systems and left alone.
#pragma once

class wxWindow;

namespace platform {

// Call from the user-interface thread; stop before the window is destroyed.
void DeliverMouseByPosition(wxWindow* window);
void StopDeliveringMouseByPosition(wxWindow* window);

}  // namespace platform
