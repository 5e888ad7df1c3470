/*
 * Points a probe's proxy lookup at a given proxy for the object's lifetime. On Windows the
 * constructor saves the user's DefaultConnectionSettings value and writes a blob built by
 * SettingsBlob in its place. The destructor writes the saved bytes back, or deletes the value if
 * there was none. Each of these steps opens its own ConnectionsKey. On other systems nothing is
 * written: the object only builds the probe's environment list.
 */
#include "tests/tls/UserProxy.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdint>
#include <stdexcept>
#include <utility>

namespace tlstest {

#ifdef _WIN32
namespace {

const wchar_t kConnections[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";
const wchar_t kValue[] = L"DefaultConnectionSettings";

// Writes four bytes, least significant first, so 0x46 becomes 46 00 00 00.
void AppendNumber(std::string& blob, std::uint32_t number) {
  for (int i = 0; i < 4; ++i) blob += static_cast<char>((number >> (8 * i)) & 0xFF);
}

// The text gets a length prefix and no terminator, so "ab" becomes 02 00 00 00 followed by the two
// characters.
void AppendText(std::string& blob, const std::string& text) {
  AppendNumber(blob, static_cast<std::uint32_t>(text.size()));
  blob += text;
}

// Version, change counter, flags (1 direct, 2 proxy), the proxy, the bypass list, the
// configuration script address, then room the dialog keeps.
std::string SettingsBlob(const std::string& proxy, const std::string& bypass) {
  std::string blob;
  AppendNumber(blob, 0x46);
  AppendNumber(blob, 1);
  // 3 sets both the direct bit and the proxy bit, while an empty proxy sets the direct bit only.
  AppendNumber(blob, proxy.empty() ? 1 : 3);
  AppendText(blob, proxy);
  AppendText(blob, bypass);
  AppendText(blob, "");
  return blob + std::string(32, '\0');
}

class ConnectionsKey {
 public:
  // Creates the key if it is missing; a failure throws, so UserProxy's constructor then writes
  // nothing.
  ConnectionsKey() {
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kConnections, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr) !=
        ERROR_SUCCESS) {
      throw std::runtime_error("cannot open the user's Internet settings");
    }
  }
  ~ConnectionsKey() { RegCloseKey(key_); }
  ConnectionsKey(const ConnectionsKey&) = delete;
  ConnectionsKey& operator=(const ConnectionsKey&) = delete;

  std::string Read() const {
    DWORD size = 0;
    // A missing value reads as empty, which the destructor takes as nothing to put back.
    if (RegQueryValueExW(key_, kValue, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS) return "";
    std::string blob(size, '\0');
    RegQueryValueExW(key_, kValue, nullptr, nullptr, reinterpret_cast<BYTE*>(blob.data()), &size);
    // The second query stores the count of bytes actually read in size, so the string is trimmed
    // to that count.
    blob.resize(size);
    return blob;
  }
  void Write(const std::string& blob) const {
    RegSetValueExW(key_, kValue, 0, REG_BINARY, reinterpret_cast<const BYTE*>(blob.data()),
                   static_cast<DWORD>(blob.size()));
  }
  void Remove() const { RegDeleteValueW(key_, kValue); }

 private:
  HKEY key_ = nullptr;
};

}  // namespace

UserProxy::UserProxy(const std::string& proxy, const std::string& noProxy, std::vector<std::string> moreEnv)
    : env_(std::move(moreEnv)) {
  const ConnectionsKey key;
  previous_ = key.Read();
  key.Write(SettingsBlob(proxy, noProxy));
}

UserProxy::~UserProxy() {
  const ConnectionsKey key;
  if (previous_.empty()) {
    key.Remove();
  } else {
    key.Write(previous_);
  }
}
#else
UserProxy::UserProxy(const std::string& proxy, const std::string& noProxy, std::vector<std::string> moreEnv)
    : env_{"https_proxy=" + proxy, "HTTPS_PROXY=", "all_proxy=", "ALL_PROXY=", "no_proxy=" + noProxy, "NO_PROXY="} {
  env_.insert(env_.end(), moreEnv.begin(), moreEnv.end());
}

UserProxy::~UserProxy() = default;
#endif

}  // namespace tlstest
