// The proxy of the user's Internet settings, as WinHTTP reads them. The proxy entry is
// either one "host:port" for every scheme or a list "http=host:port;https=host:port";
// a scheme the list does not name is reached directly.
#include "platform/proxy_settings.h"

#include <windows.h>
#include <winhttp.h>

#include "platform/codepage.h"

namespace platform {
namespace {

// Frees the strings WinHTTP hands out.
class IeProxyConfig {
 public:
  IeProxyConfig() { ok_ = WinHttpGetIEProxyConfigForCurrentUser(&config_) != FALSE; }
  ~IeProxyConfig() {
    if (config_.lpszAutoConfigUrl != nullptr) GlobalFree(config_.lpszAutoConfigUrl);
    if (config_.lpszProxy != nullptr) GlobalFree(config_.lpszProxy);
    if (config_.lpszProxyBypass != nullptr) GlobalFree(config_.lpszProxyBypass);
  }
  IeProxyConfig(const IeProxyConfig&) = delete;
  IeProxyConfig& operator=(const IeProxyConfig&) = delete;

  std::string Proxy() const { return Text(config_.lpszProxy); }
  std::string Bypass() const { return Text(config_.lpszProxyBypass); }

 private:
  std::string Text(const wchar_t* value) const {
    return ok_ && value != nullptr ? WideToAnsi(value) : std::string();
  }

  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config_{};
  bool ok_ = false;
};

std::string Trim(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string EntryForScheme(const std::string& proxy, const std::string& scheme) {
  if (proxy.find('=') == std::string::npos) return Trim(proxy);
  std::size_t start = 0;
  while (start <= proxy.size()) {
    std::size_t end = proxy.find_first_of("; ", start);
    if (end == std::string::npos) end = proxy.size();
    const std::string entry = proxy.substr(start, end - start);
    const std::size_t equals = entry.find('=');
    if (equals != std::string::npos && entry.substr(0, equals) == scheme) {
      return Trim(entry.substr(equals + 1));
    }
    start = end + 1;
  }
  return {};
}

}  // namespace

ProxySetting ProxyForScheme(const std::string& scheme) {
  const IeProxyConfig config;
  ProxySetting setting;
  setting.proxy = EntryForScheme(config.Proxy(), scheme);
  // The bypass list is written with semicolons; the callers read comma-separated lists.
  setting.exceptions = config.Bypass();
  for (char& c : setting.exceptions) {
    if (c == ';') c = ',';
  }
  return setting;
}

}  // namespace platform
