/*
 * Picks the proxy and its exceptions for a URL scheme from the usual proxy environment variables,
 * falling back to all_proxy.
 */
#include "platform/proxy_settings.h"

#include <cstdlib>
#include <initializer_list>

namespace platform {
namespace {

// The first of the variables that is set and not empty.
std::string FirstSet(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const char* value = std::getenv(name);
    // An empty variable counts as unset, so the next name is tried.
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

}  // namespace

ProxySetting ProxyForScheme(const std::string& scheme) {
  ProxySetting setting;
  if (scheme == "https") {
    setting.proxy = FirstSet({"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"});
  } else if (scheme == "http") {
    // For http only the lowercase http_proxy is read, not HTTP_PROXY.
    setting.proxy = FirstSet({"http_proxy", "all_proxy", "ALL_PROXY"});
  } else {
    setting.proxy = FirstSet({"all_proxy", "ALL_PROXY"});
  }
  // The exception list is the same for every scheme.
  setting.exceptions = FirstSet({"no_proxy", "NO_PROXY"});
  return setting;
}

}  // namespace platform
