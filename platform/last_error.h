// The calling thread's last system error number (the stand-in for GetLastError): what a
// failed call of the C library, such as fopen, left behind.
#pragma once

namespace platform {

// Read it right after the call that failed: any later call may overwrite it.
int LastError();

}  // namespace platform
