/*
 * Reads and writes one stored policy number through two back ends chosen at compile time: on
 * Windows a DWORD value in the 32-bit view of an HKLM key, and elsewhere a text file in a folder
 * below registryRoot_. On Windows each call opens the key through the scoped Key class and closes
 * it on return, so no handle is held between calls. Read returns "" when no value is stored, and
 * Write stores the number itself or as decimal text. WriteMark yields the key's last write time on
 * Windows and the file's inode elsewhere, so a rewrite can be told apart.
 */
#include "tests/comm/StoredPolicy.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include <stdexcept>
#include <utility>

#include "tests/support/TestSupport.h"

namespace commtest {

StoredPolicy::StoredPolicy(std::string registryRoot) : registryRoot_(std::move(registryRoot)) {}

// Used only by the non-Windows branch; on Windows registryRoot_ plays no part.
std::string StoredPolicy::KeyFolder() const { return registryRoot_ + "/SOFTWARE/Orvanta Zentrivo"; }

std::string StoredPolicy::ValueFile() const { return KeyFolder() + "/Policy"; }

#ifdef _WIN32
namespace {

const wchar_t kKey[] = L"SOFTWARE\\Orvanta Zentrivo";
const wchar_t kValue[] = L"Policy";

// Opens the key, creating it when absent, and throws with the status code on failure; it cannot be
// copied, so the handle is closed exactly once.
class Key {
 public:
  Key() {
    // KEY_WOW64_32KEY selects the 32-bit registry view on a 64-bit system.
    const LSTATUS status = RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0,
                                           KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, &key_, nullptr);
    if (status != ERROR_SUCCESS) throw std::runtime_error("cannot open the product's key: " + std::to_string(status));
  }
  ~Key() { RegCloseKey(key_); }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  HKEY Get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

}  // namespace

void StoredPolicy::Prepare() const {
  const Key key;
  // The result is ignored, so a value that was never there is no error.
  RegDeleteValueW(key.Get(), kValue);
}

std::string StoredPolicy::Read() const {
  const Key key;
  DWORD data = 0;
  DWORD size = sizeof data;
  // RRF_RT_REG_DWORD accepts only a DWORD, so a missing value or one of another type both read as
  // "".
  if (RegGetValueW(key.Get(), nullptr, kValue, RRF_RT_REG_DWORD, nullptr, &data, &size) != ERROR_SUCCESS) return "";
  return std::to_string(data);
}

void StoredPolicy::Write(std::uint32_t value) const {
  const Key key;
  const DWORD data = value;
  RegSetValueExW(key.Get(), kValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
}

std::uint64_t StoredPolicy::WriteMark() const {
  const Key key;
  FILETIME written{};
  RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                   nullptr, &written);
  // FILETIME keeps its 64-bit count in two halves; the high half is shifted into the upper 32
  // bits.
  return (std::uint64_t{written.dwHighDateTime} << 32) | written.dwLowDateTime;
}
#else
void StoredPolicy::Prepare() const { testsupport::MakeFolders(KeyFolder()); }

std::string StoredPolicy::Read() const {
  if (!testsupport::FileExists(ValueFile())) return "";
  const std::string text = testsupport::ReadFile(ValueFile());
  // Text up to the first newline; with none, find gives npos and substr keeps the whole text.
  return text.substr(0, text.find('\n'));
}

void StoredPolicy::Write(std::uint32_t value) const {
  testsupport::WriteFile(ValueFile(), std::to_string(value) + "\n");
}

// A new value comes as a new file.
std::uint64_t StoredPolicy::WriteMark() const {
  struct stat status {};
  // A failed stat, for example a missing file, gives 0.
  return stat(ValueFile().c_str(), &status) == 0 ? status.st_ino : 0;
}
#endif

}  // namespace commtest
