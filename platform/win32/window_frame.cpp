#include "platform/window_frame.h"

namespace platform {

// A Windows top-level window without caption and border bits is already bare.
long TopLevelWindowStyle(long style) { return style; }

}  // namespace platform
