#include "platform/dynamic_library.h"

#include <windows.h>

#include <utility>

#include "platform/codepage.h"

namespace platform {

// "<name>.dll" from the program's folder, else the system's: never from the current
// folder or PATH, where anyone could put a library of that name.
DynamicLibrary DynamicLibrary::Load(const std::string& name) {
  const std::wstring file = AnsiToWide(name + ".dll");
  if (file.empty()) return DynamicLibrary();
  return DynamicLibrary(static_cast<void*>(LoadLibraryExW(
      file.c_str(), nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32)));
}

void* DynamicLibrary::Symbol(const char* name) const {
  if (handle_ == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

void DynamicLibrary::Free() {
  if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(std::exchange(handle_, nullptr)));
}

}  // namespace platform
