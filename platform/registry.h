// The machine-wide registry (the stand-in for RegOpenKeyExW / RegGetValueW /
// RegSetValueExW under HKEY_LOCAL_MACHINE, REG_DWORD values only).
//
// A file-backed store under $ZENTRIVO_REGISTRY_ROOT (default
// /var/lib/orvanta-zentrivo/registry). A key is the folder made of its backslash-separated
// components ("SOFTWARE\Orvanta Zentrivo" is <root>/SOFTWARE/Orvanta Zentrivo); opening a
// key that does not exist fails, as the installer is the one that creates it. A DWORD
// value is a file named after the value that holds the number as decimal text. Only root
// may open a key for writing, as only administrators may write HKLM. A write replaces the
// file atomically (temporary file, then rename).
//
// Results are 0 or an errno value.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

enum class RegistryAccess { Read, AllAccess };

class RegistryKey {
 public:
  // Opens an existing key below the root.
  int Open(const std::wstring& subKey, RegistryAccess access);
  bool IsOpen() const { return !folder_.empty(); }
  void Close() { folder_.clear(); }

  int GetDword(const std::wstring& valueName, std::uint32_t& value) const;
  int SetDword(const std::wstring& valueName, std::uint32_t value) const;

 private:
  std::string folder_;
  RegistryAccess access_ = RegistryAccess::Read;
};

}  // namespace platform
