// The parts of a server address, as the pattern
//   ([^:]+)://([^/:]+):?([0-9]+)?/(.+)
// (ECMAScript, whole text) splits it: scheme, host, optional port digits, and the path
// after the first "/" that follows host and port.
#pragma once

#include <string>

struct UrlParts {
  std::string scheme;
  std::string port;  // empty when the address names none
  std::string host;
  std::string path;  // without its leading "/"

  // True when the whole address matches; the members then hold the parts.
  bool ParseUrl(const std::string& url);
};
