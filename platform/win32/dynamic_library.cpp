#include "platform/dynamic_library.h"

#include <windows.h>

#include <utility>

#include "platform/codepage.h"

namespace platform {

// "<name>.dll" with the normal search order (the program's folder first).
DynamicLibrary DynamicLibrary::Load(const std::string& name) {
  const std::wstring file = AnsiToWide(name + ".dll");
  if (file.empty()) return DynamicLibrary();
  return DynamicLibrary(static_cast<void*>(LoadLibraryW(file.c_str())));
}

void* DynamicLibrary::Symbol(const char* name) const {
  if (handle_ == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

void DynamicLibrary::Free() {
  if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(std::exchange(handle_, nullptr)));
}

}  // namespace platform
