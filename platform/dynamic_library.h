// Run-time loading of a shared library (the stand-in for LoadLibrary / GetProcAddress).
#pragma once

#include <string>

namespace platform {

class DynamicLibrary {
 public:
  DynamicLibrary() = default;
  ~DynamicLibrary();
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;
  DynamicLibrary(DynamicLibrary&& other) noexcept;
  DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;

  // Loads "lib<name>.so" with the normal search order (RUNPATH, LD_LIBRARY_PATH, system).
  static DynamicLibrary Load(const std::string& name);

  bool IsLoaded() const { return handle_ != nullptr; }
  void* Symbol(const char* name) const;
  void Free();

 private:
  explicit DynamicLibrary(void* handle) : handle_(handle) {}
  void* handle_ = nullptr;
};

}  // namespace platform
