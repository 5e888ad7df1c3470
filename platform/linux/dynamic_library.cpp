/*
 * Wraps dlopen, dlsym and dlclose: Load turns a bare name such as "z" into "libz.so", and a failed
 * open leaves a null handle, for which Symbol gives null and Free does nothing.
 */
#include "platform/dynamic_library.h"

#include <dlfcn.h>

#include <utility>

namespace platform {

DynamicLibrary DynamicLibrary::Load(const std::string& name) {
  const std::string file = "lib" + name + ".so";
  return DynamicLibrary(dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL));
}

void* DynamicLibrary::Symbol(const char* name) const {
  return handle_ != nullptr ? dlsym(handle_, name) : nullptr;
}

void DynamicLibrary::Free() {
  if (handle_ != nullptr) dlclose(std::exchange(handle_, nullptr));
}

}  // namespace platform
