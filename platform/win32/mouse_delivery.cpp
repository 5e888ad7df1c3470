// Windows delivers mouse input by position already (no implicit grab): nothing to do.
#include "platform/mouse_delivery.h"

namespace platform {

void DeliverMouseByPosition(wxWindow*) {}

void StopDeliveringMouseByPosition(wxWindow*) {}

}  // namespace platform
