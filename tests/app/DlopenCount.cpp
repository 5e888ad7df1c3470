/*
 * Counts dlopen calls by file name. The process's own dlopen adds to a map under a lock and then
 * calls the next dlopen in symbol lookup order; DlopenCalls reads the map under the same lock.
 */
#include "tests/app/DlopenCount.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

namespace {

// Never destroyed: a library may still be opened while the process ends.
std::mutex& CallsLock() {
  static auto* lock = new std::mutex;
  return *lock;
}

std::map<std::string, int>& Calls() {
  static auto* calls = new std::map<std::string, int>;
  return *calls;
}

}  // namespace

extern "C" void* dlopen(const char* file, int mode) noexcept {
  using Open = void* (*)(const char*, int);
  // Resolved once, at the first call.
  static const Open next = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "dlopen"));
  // A null file, which asks for the main program, is not counted.
  if (file != nullptr) {
    std::lock_guard<std::mutex> guard(CallsLock());
    ++Calls()[file];
  }
  return next(file, mode);
}

namespace apptest {

int DlopenCalls(const std::string& fileName) {
  std::lock_guard<std::mutex> guard(CallsLock());
  const auto found = Calls().find(fileName);
  return found == Calls().end() ? 0 : found->second;
}

}  // namespace apptest
