// The proxy the user configured (the stand-in for the system's per-user proxy settings,
// which WinHTTP reads on Windows). On Linux these are the environment variables that
// libcurl honours too, so the policy exchange and the download take the same way out:
//   https  $https_proxy, else $HTTPS_PROXY, else $all_proxy, else $ALL_PROXY
//   http   $http_proxy (never the upper-case name, which a CGI request can set), else
//          $all_proxy, else $ALL_PROXY
// and the hosts reached directly: $no_proxy, else $NO_PROXY. An empty variable counts as
// not set.
#pragma once

#include <string>

namespace platform {

struct ProxySetting {
  std::string proxy;       // the proxy address as written; empty for none
  std::string exceptions;  // the list of hosts to reach without it, as written
};

// The setting for URLs of a scheme ("https", "http").
ProxySetting ProxyForScheme(const std::string& scheme);

}  // namespace platform
