// The server address split by hand, against the pattern that defines it, matched with
// std::regex on inputs short enough for its recursive matcher.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

#include "comm/UrlParts.h"

namespace {

constexpr std::size_t kLongestCompared = 256;

void Check(bool condition, const char* what, const std::string& url) {
  if (!condition) {
    std::fprintf(stderr, "broken: %s for a %zu-byte address\n", what, url.size());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string url(reinterpret_cast<const char*>(data), size);
  UrlParts parts;
  const bool parsed = parts.ParseUrl(url);
  if (size > kLongestCompared) return 0;

  static const std::regex pattern("([^:]+)://([^/:]+):?([0-9]+)?/(.+)");
  std::smatch groups;
  const bool matched = std::regex_match(url, groups, pattern);
  Check(parsed == matched, "accepted where the pattern rejects, or the other way", url);
  if (!matched) return 0;
  Check(parts.scheme == groups.str(1), "scheme", url);
  Check(parts.host == groups.str(2), "host", url);
  Check(parts.port == groups.str(3), "port", url);
  Check(parts.path == groups.str(4), "path", url);
  return 0;
}
