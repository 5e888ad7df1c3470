// HKEY_LOCAL_MACHINE through RegOpenKeyExW, RegGetValueW and RegSetValueExW. The key is
// the 32-bit program's view (WOW6432Node on 64-bit Windows) in every build, so a 64-bit
// build reads and writes the same value as the 32-bit program.
#include "platform/registry.h"

#include <windows.h>

namespace platform {

struct RegistryKey::Native {
  HKEY key = nullptr;
};

RegistryKey::RegistryKey() = default;

RegistryKey::~RegistryKey() { Close(); }

int RegistryKey::Open(const std::wstring& subKey, RegistryAccess access) {
  Close();
  const REGSAM rights = (access == RegistryAccess::Read ? KEY_READ : KEY_ALL_ACCESS) | KEY_WOW64_32KEY;
  HKEY key = nullptr;
  const LSTATUS status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, rights, &key);
  if (status != ERROR_SUCCESS) return static_cast<int>(status);
  native_ = std::make_unique<Native>();
  native_->key = key;
  return 0;
}

void RegistryKey::Close() {
  if (!native_) return;
  RegCloseKey(native_->key);
  native_.reset();
}

int RegistryKey::GetDword(const std::wstring& valueName, std::uint32_t& value) const {
  if (!native_) return ERROR_INVALID_HANDLE;
  DWORD data = 0;
  DWORD size = sizeof data;
  const LSTATUS status =
      RegGetValueW(native_->key, nullptr, valueName.c_str(), RRF_RT_REG_DWORD, nullptr, &data, &size);
  if (status != ERROR_SUCCESS) return static_cast<int>(status);
  value = data;
  return 0;
}

int RegistryKey::SetDword(const std::wstring& valueName, std::uint32_t value) const {
  if (!native_) return ERROR_INVALID_HANDLE;
  const DWORD data = value;
  return static_cast<int>(RegSetValueExW(native_->key, valueName.c_str(), 0, REG_DWORD,
                                         reinterpret_cast<const BYTE*>(&data), sizeof data));
}

}  // namespace platform
