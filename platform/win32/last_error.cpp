#include "platform/last_error.h"

#include <windows.h>

namespace platform {

// The C library's calls go through the system's, which leave their error here.
int LastError() { return static_cast<int>(GetLastError()); }

}  // namespace platform
