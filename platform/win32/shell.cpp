#include "platform/shell.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdint>

namespace platform {

// The shell's own result: an HINSTANCE-typed value above 32 on success, else its error.
int ShellOpen(const std::wstring& path, const std::wstring& parameters, int showCommand) {
  HINSTANCE result = ShellExecuteW(nullptr, L"open", path.c_str(),
                                   parameters.c_str(), nullptr,
                                   showCommand);
  return static_cast<int>(reinterpret_cast<std::intptr_t>(result));
}

}  // namespace platform
