// Split by hand rather than with std::regex, whose recursive matcher can exhaust the
// stack on long input. The accepted and rejected texts are exactly the pattern's:
//  - the scheme runs to the first ":", which must open "://", and is not empty;
//  - the host is the longest run of characters other than "/" and ":", not empty;
//  - then an optional ":", optional digits, and a "/" (so "host:/path" has no port);
//  - the path is at least one character, none of them a line terminator, since "."
//    matches neither "\n" nor "\r".
#include "comm/UrlParts.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsLineTerminator(char c) { return c == '\n' || c == '\r'; }

}  // namespace

bool UrlParts::ParseUrl(const std::string& url) {
  const std::size_t colon = url.find(':');
  if (colon == std::string::npos || colon == 0 || url.compare(colon, 3, "://") != 0) return false;
  const std::size_t hostStart = colon + 3;
  const std::size_t hostEnd = url.find_first_of("/:", hostStart);
  if (hostEnd == std::string::npos || hostEnd == hostStart) return false;

  std::size_t at = hostEnd;
  if (url[at] == ':') ++at;
  const std::size_t portStart = at;
  while (at < url.size() && IsDigit(url[at])) ++at;
  const std::size_t portEnd = at;
  if (at >= url.size() || url[at] != '/') return false;

  const std::size_t pathStart = at + 1;
  if (pathStart >= url.size()) return false;
  for (std::size_t i = pathStart; i < url.size(); ++i) {
    if (IsLineTerminator(url[i])) return false;
  }
  scheme = url.substr(0, colon);
  host = url.substr(hostStart, hostEnd - hostStart);
  port = url.substr(portStart, portEnd - portStart);
  path = url.substr(pathStart);
  return true;
}
