/*
 * Reads a file's version resource in three steps. GetFileVersionInfoSize gives the block's size,
 * and the caller allocates that many bytes. GetFileVersionInfo fills the block, and
 * VerQueryRootValue copies its root fixed information into FixedFileInfo. Each step reports a
 * Windows error number through error, or zero on success. The macros are undefined so that the
 * platform functions keep these names.
 */
#include "platform/file_version.h"

#include <windows.h>
#undef GetFileVersionInfo
#undef GetFileVersionInfoSize

namespace platform {
namespace {

constexpr DWORD kFixedFileInfoSignature = 0xFEEF04BD;

}  // namespace

std::uint32_t GetFileVersionInfoSize(const std::wstring& path, int& error) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  // A size of zero is the only failure, so the last error is read only then.
  error = size == 0 ? static_cast<int>(GetLastError()) : 0;
  return size;
}

bool GetFileVersionInfo(const std::wstring& path, std::uint32_t size, void* data, int& error) {
  if (!GetFileVersionInfoW(path.c_str(), 0, size, data)) {
    error = static_cast<int>(GetLastError());
    return false;
  }
  error = 0;
  return true;
}

// Every rejection gives ERROR_RESOURCE_TYPE_NOT_FOUND. The fixed information is 52 bytes, so with
// size 100 a value at offset 60 ends at 112 and is refused.
bool VerQueryRootValue(const void* block, std::uint32_t size, FixedFileInfo& info, int& error) {
  void* value = nullptr;
  UINT length = 0;
  // VerQueryValueW reads the block only, whatever its signature says; a value without the
  // signature is no fixed file information (a truncated or damaged file).
  if (block == nullptr || size == 0 ||
      !VerQueryValueW(const_cast<void*>(block), L"\\", &value, &length) || value == nullptr ||
      length < sizeof(VS_FIXEDFILEINFO) ||
      static_cast<const char*>(value) + sizeof(VS_FIXEDFILEINFO) >
          static_cast<const char*>(block) + size ||
      static_cast<const VS_FIXEDFILEINFO*>(value)->dwSignature != kFixedFileInfoSignature) {
    error = ERROR_RESOURCE_TYPE_NOT_FOUND;
    return false;
  }
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
  info.signature = fixed->dwSignature;
  info.structVersion = fixed->dwStrucVersion;
  info.fileVersionMS = fixed->dwFileVersionMS;
  info.fileVersionLS = fixed->dwFileVersionLS;
  info.productVersionMS = fixed->dwProductVersionMS;
  info.productVersionLS = fixed->dwProductVersionLS;
  info.fileFlagsMask = fixed->dwFileFlagsMask;
  info.fileFlags = fixed->dwFileFlags;
  info.fileOS = fixed->dwFileOS;
  info.fileType = fixed->dwFileType;
  info.fileSubtype = fixed->dwFileSubtype;
  info.fileDateMS = fixed->dwFileDateMS;
  info.fileDateLS = fixed->dwFileDateLS;
  error = 0;
  return true;
}

}  // namespace platform
