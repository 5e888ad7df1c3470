// GTK gives Enter to the focused control already: nothing to do.
#include "platform/enter_key.h"

namespace platform {

void DeliverEnterKeyToWindow(wxWindow*) {}

}  // namespace platform
