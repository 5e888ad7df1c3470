/*
 * Loads libcurl.so.4 at run time and fills a CurlLibrary table with its functions through dlsym,
 * then runs curl_global_init. Curl() keeps the outcome in a function-local static, so only the
 * first call loads, and every later call returns the same table or the same null.
 */
#include "platform/linux/curl_library.h"

#include <dlfcn.h>

namespace platform {
namespace {

template <class Function>
bool Resolve(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

bool ResolveAll(void* library, CurlLibrary& curl) {
  // The && chain stops at the first name that is missing, so later members stay null; Load then
  // closes the library and gives null for the whole table.
  return Resolve(library, "curl_global_init", curl.global_init) &&
         Resolve(library, "curl_multi_init", curl.multi_init) &&
         Resolve(library, "curl_multi_cleanup", curl.multi_cleanup) &&
         Resolve(library, "curl_multi_add_handle", curl.multi_add_handle) &&
         Resolve(library, "curl_multi_remove_handle", curl.multi_remove_handle) &&
         Resolve(library, "curl_multi_perform", curl.multi_perform) &&
         Resolve(library, "curl_multi_info_read", curl.multi_info_read) &&
         Resolve(library, "curl_multi_poll", curl.multi_poll) &&
         Resolve(library, "curl_easy_init", curl.easy_init) &&
         Resolve(library, "curl_easy_cleanup", curl.easy_cleanup) &&
         Resolve(library, "curl_easy_setopt", curl.easy_setopt) &&
         Resolve(library, "curl_easy_pause", curl.easy_pause) &&
         Resolve(library, "curl_slist_append", curl.slist_append) &&
         Resolve(library, "curl_slist_free_all", curl.slist_free_all);
}

// Never closed once initialised: what libcurl and its TLS library set up globally must
// outlive every transfer, up to the end of the process.
const CurlLibrary* Load() {
  static CurlLibrary curl;
  void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return nullptr;
  if (!ResolveAll(library, curl)) {
    dlclose(library);
    return nullptr;
  }
  // The table is handed out only after a successful global init; a failed init looks to callers
  // like a missing library.
  return curl.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK ? &curl : nullptr;
}

}  // namespace

const CurlLibrary* Curl() {
  // A function-local static is initialised once even when threads race for it, so Load never runs
  // twice.
  static const CurlLibrary* const loaded = Load();
  return loaded;
}

}  // namespace platform
