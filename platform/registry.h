// The machine-wide registry (the stand-in for RegOpenKeyExW / RegGetValueW /
// RegSetValueExW under HKEY_LOCAL_MACHINE, REG_DWORD values only).
//
// Key names separate their components with backslashes ("SOFTWARE\Orvanta Zentrivo").
// Opening a key that does not exist fails, as the installer is the one that creates it;
// only administrators may open a key for writing.
//
// Results are 0 or a system error number.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

enum class RegistryAccess { Read, AllAccess };

class RegistryKey {
 public:
  RegistryKey();
  ~RegistryKey();
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;

  // Opens an existing key below HKEY_LOCAL_MACHINE.
  int Open(const std::wstring& subKey, RegistryAccess access);
  bool IsOpen() const { return native_ != nullptr; }
  void Close();

  int GetDword(const std::wstring& valueName, std::uint32_t& value) const;
  int SetDword(const std::wstring& valueName, std::uint32_t value) const;

 private:
  struct Native;
  std::unique_ptr<Native> native_;
};

}  // namespace platform
