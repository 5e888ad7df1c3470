// The collection of a child process that nobody waits for.
#pragma once

#include <sys/types.h>

namespace platform {

// A child that the caller does not wait for is collected by a small thread, so that it
// does not linger as a zombie while this process runs on.
void ReapChildLater(pid_t pid);

}  // namespace platform
