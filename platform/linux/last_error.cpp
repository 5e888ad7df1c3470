/*
 * Reports the calling thread's errno as the platform's last error.
 */
#include "platform/last_error.h"

#include <cerrno>

namespace platform {

int LastError() { return errno; }

}  // namespace platform
