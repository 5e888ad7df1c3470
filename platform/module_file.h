// The running program's own file (the stand-in for GetModuleFileNameW on the module).
#pragma once

#include <string>

namespace platform {

// Full path of the running executable, or empty when it cannot be read.
std::wstring ModuleFileName();

}  // namespace platform
