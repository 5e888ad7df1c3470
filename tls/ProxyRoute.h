// The way the policy channel takes to its server: directly, or through an HTTP proxy that
// opens a tunnel (CONNECT) to it. The user's proxy setting decides, read as libcurl reads
// the same setting for the download, so both channels leave the machine the same way.
//
// Proxy address: [http://][user[:password]@]host[:port][/], user and password
// percent-encoded where needed, the port 1080 when none is written. Any other scheme
// (an https:// proxy, socks) is not supported here.
//
// Exceptions: a list of names separated by commas or white space. "*" alone names every
// host. A name matches the host itself and every host below it ("example.com" and
// ".example.com" both take in "www.example.com", not "myexample.com"), letter case aside;
// one trailing dot on either side is ignored. For a host given as an IPv4 address the
// names are addresses, optionally with "/bits" to name a network. A name may end in
// ":port", and then matches only that port.
#pragma once

#include <string>

#include "platform/proxy_settings.h"

struct ProxyRoute {
  enum class Way {
    Direct,       // no proxy, or the host is an exception
    Tunnel,       // through the proxy below
    Unsupported,  // the proxy speaks a scheme this channel does not (scheme below)
    Unusable,     // the proxy setting cannot be read as an address
  };

  Way way = Way::Direct;
  std::string host;  // the proxy
  int port = 0;
  bool hasCredentials = false;
  std::string user;      // decoded
  std::string password;  // decoded
  std::string scheme;    // lower case, for Unsupported

  static constexpr int kDefaultPort = 1080;

  // The route to host:port under the setting.
  static ProxyRoute Choose(const platform::ProxySetting& setting, const std::string& host, int port);
  // The proxy address alone: Tunnel, Unsupported or Unusable.
  static ProxyRoute Parse(const std::string& address);
  // Whether the exception list names host:port.
  static bool IsException(const std::string& list, const std::string& host, int port);
};
