/*
 * Decides how the policy channel reaches its server from the user's proxy setting. Choose returns
 * a Direct route when no proxy is set or the exception list names the host and port; otherwise it
 * returns the route Parse builds from the proxy address. Parse works on a view of the address. It
 * strips the scheme, cuts off any path, then splits out credentials, host and port, and leaves the
 * route Unusable at the first part it cannot read. IsException splits the list into entries and
 * compares each one as an address when the host parses as IPv4, and as a domain name otherwise.
 */
#include "tls/ProxyRoute.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// ASCII only: other bytes, such as those of non-ASCII names, are compared as they are.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// Only lower-case letters pass, so the scheme is lowered before this check.
bool IsSchemeChar(char c) {
  return (c >= 'a' && c <= 'z') || IsDigit(c) || c == '+' || c == '-' || c == '.';
}

int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  const char lower = Lower(c);
  if (lower >= 'a' && lower <= 'f') return lower - 'a' + 10;
  return -1;
}

// "%41" becomes "A"; a "%" without two hex digits stays as it is.
std::string PercentDecode(std::string_view text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The test "i + 2 < size" holds only when two characters follow the '%', so "a%2" is kept
    // whole; a decoded byte may have any value.
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      decoded.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
      i += 2;
    } else {
      decoded.push_back(text[i]);
    }
  }
  return decoded;
}

// One to maxDigits decimal digits and nothing else.
std::optional<int> ParseNumber(std::string_view text, std::size_t maxDigits) {
  // The digit limit keeps the value inside int: five digits give at most 99999.
  if (text.empty() || text.size() > maxDigits) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (!IsDigit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::optional<int> ParsePort(std::string_view text) {
  const std::optional<int> value = ParseNumber(text, 5);
  if (!value || *value < 1 || *value > 65535) return std::nullopt;
  return value;
}

// Dotted-quad IPv4 text, four numbers of 0..255 without signs.
std::optional<std::uint32_t> ParseIpv4(std::string_view text) {
  std::uint32_t address = 0;
  int parts = 0;
  std::size_t at = 0;
  while (parts < 4) {
    std::size_t end = at;
    while (end < text.size() && IsDigit(text[end])) ++end;
    // Each part is one to three digits, read as decimal even with leading zeros, so "010" is 10.
    const std::optional<int> value = ParseNumber(text.substr(at, end - at), 3);
    if (!value || *value > 255) return std::nullopt;
    address = (address << 8) | static_cast<std::uint32_t>(*value);
    ++parts;
    if (parts < 4) {
      if (end >= text.size() || text[end] != '.') return std::nullopt;
      at = end + 1;
    } else if (end != text.size()) {
      return std::nullopt;
    }
  }
  return address;
}

std::string_view WithoutTrailingDot(std::string_view name) {
  if (!name.empty() && name.back() == '.') name.remove_suffix(1);
  return name;
}

// The host itself, or a host below the named domain.
bool NameMatches(std::string_view entry, std::string_view host) {
  entry = WithoutTrailingDot(entry);
  if (!entry.empty() && entry.front() == '.') entry.remove_prefix(1);
  if (entry.empty()) return false;
  // Equal lengths need equal letters; a host shorter than the entry cannot lie below it.
  if (entry.size() == host.size()) return SameLetters(entry, host);
  if (entry.size() > host.size()) return false;
  const std::size_t start = host.size() - entry.size();
  return host[start - 1] == '.' && SameLetters(entry, host.substr(start));
}

// The address itself, or an address inside "network/bits"; bits 0 or absent mean the
// whole address.
bool AddressMatches(std::string_view entry, std::uint32_t host) {
  int bits = 32;
  const std::size_t slash = entry.find('/');
  if (slash != std::string_view::npos) {
    const std::optional<int> prefix = ParseNumber(entry.substr(slash + 1), 2);
    // A prefix of three or more digits, or one above 32, makes the entry match nothing.
    if (!prefix || *prefix > 32) return false;
    bits = *prefix == 0 ? 32 : *prefix;
    entry = entry.substr(0, slash);
  }
  const std::optional<std::uint32_t> network = ParseIpv4(entry);
  if (!network) return false;
  const std::uint32_t mask = bits == 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> bits);
  return ((*network ^ host) & mask) == 0;
}

std::vector<std::string_view> SplitEntries(std::string_view list) {
  std::vector<std::string_view> entries;
  // Runs of separators are skipped, so "a,, b" gives only "a" and "b".
  const auto isSeparator = [](char c) { return c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  std::size_t at = 0;
  while (at < list.size()) {
    while (at < list.size() && isSeparator(list[at])) ++at;
    std::size_t end = at;
    while (end < list.size() && !isSeparator(list[end])) ++end;
    if (end > at) entries.push_back(list.substr(at, end - at));
    at = end;
  }
  return entries;
}

}  // namespace

ProxyRoute ProxyRoute::Choose(const platform::ProxySetting& setting, const std::string& host, int port) {
  // A default-built route is Way::Direct.
  if (setting.proxy.empty() || IsException(setting.exceptions, host, port)) return {};
  return Parse(setting.proxy);
}

ProxyRoute ProxyRoute::Parse(const std::string& address) {
  ProxyRoute route;
  // Every early return below reports Unusable unless the code sets another way first.
  route.way = Way::Unusable;
  std::string_view rest = address;

  const std::size_t schemeEnd = rest.find("://");
  if (schemeEnd != std::string_view::npos) {
    std::string scheme;
    for (char c : rest.substr(0, schemeEnd)) scheme.push_back(Lower(c));
    // Text before "://" that is no scheme (a password holding it, say) is never shown.
    if (scheme.empty() || !(scheme[0] >= 'a' && scheme[0] <= 'z')) return route;
    for (char c : scheme) {
      if (!IsSchemeChar(c)) return route;
    }
    // The scheme is already lowered, so "HTTP" passes too. An address without "://" is read as
    // http.
    if (scheme != "http") {
      route.way = Way::Unsupported;
      route.scheme = scheme;
      return route;
    }
    rest.remove_prefix(schemeEnd + 3);
  }

  // The authority ends where a path, query or fragment begins.
  rest = rest.substr(0, rest.find_first_of("/?#"));
  // Splitting at the last '@' keeps an unencoded '@' inside the user info. The first ':' splits
  // the user from the password, so a password may hold ':' but a user may not.
  const std::size_t at = rest.rfind('@');
  if (at != std::string_view::npos) {
    const std::string_view userInfo = rest.substr(0, at);
    const std::size_t colon = userInfo.find(':');
    // This is set even for "@proxy", where the user and password are empty.
    route.hasCredentials = true;
    route.user = PercentDecode(userInfo.substr(0, colon));
    if (colon != std::string_view::npos) route.password = PercentDecode(userInfo.substr(colon + 1));
    rest.remove_prefix(at + 1);
  }

  const std::size_t colon = rest.find(':');
  const std::string_view host = rest.substr(0, colon);
  // An empty host, or an IPv6 one, which this channel cannot dial.
  if (host.empty() || host.front() == '[') return route;
  route.port = kDefaultPort;
  if (colon != std::string_view::npos && colon + 1 < rest.size()) {
    const std::optional<int> port = ParsePort(rest.substr(colon + 1));
    if (!port) return route;
    route.port = *port;
  }
  route.host = std::string(host);
  route.way = Way::Tunnel;
  return route;
}

bool ProxyRoute::IsException(const std::string& list, const std::string& host, int port) {
  // Only a list that is exactly "*" names every host; a "*" among other entries is compared as an
  // ordinary name.
  if (list == "*") return true;
  const std::string_view name = WithoutTrailingDot(host);
  // The trailing dot is dropped first, so "1.2.3.4." is still taken as an address.
  const std::optional<std::uint32_t> address = ParseIpv4(name);
  for (std::string_view entry : SplitEntries(list)) {
    // "name:port" names that port only; IPv6 entries (more than one colon) never match here.
    const std::size_t colon = entry.find(':');
    if (colon != std::string_view::npos) {
      // With more than one colon, the text after the first one is not all digits, so ParsePort
      // fails and the entry is skipped.
      const std::optional<int> entryPort = ParsePort(entry.substr(colon + 1));
      if (!entryPort || *entryPort != port) continue;
      entry = entry.substr(0, colon);
    }
    if (address ? AddressMatches(entry, *address) : NameMatches(entry, name)) return true;
  }
  return false;
}
