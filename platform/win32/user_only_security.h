// A security descriptor whose access list grants the calling process's user alone, for
// objects other users must not reach (the private download folder, the one-instance pipe).
#pragma once

#include <windows.h>

#include <memory>

namespace platform::win32 {

struct LocalFreeDeleter {
  void operator()(void* memory) const { LocalFree(memory); }
};
using SecurityDescriptor = std::unique_ptr<void, LocalFreeDeleter>;

// Full access for the user, inherited by what is created inside when inherit is set; no
// entry inherited from the parent. Null with GetLastError set on failure.
SecurityDescriptor UserOnlySecurity(bool inherit);

}  // namespace platform::win32
