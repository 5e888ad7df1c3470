// File version resources (the stand-in for GetFileVersionInfoSizeW, GetFileVersionInfoW
// and VerQueryValueW on the root block "\").
//
// A PE file's version block is the data of its RT_VERSION resource, read with a parser
// of our own that checks every offset against the file. An ELF executable has no such
// resource; its package-metadata note (section .note.package, JSON member "version")
// stands in for it: the first three numbers of that version become a version block of
// the same layout, with a build number of 0. Any other file, and any damaged one, has
// no version resource.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// VS_FIXEDFILEINFO, field for field.
struct FixedFileInfo {
  std::uint32_t signature = 0;
  std::uint32_t structVersion = 0;
  std::uint32_t fileVersionMS = 0;
  std::uint32_t fileVersionLS = 0;
  std::uint32_t productVersionMS = 0;
  std::uint32_t productVersionLS = 0;
  std::uint32_t fileFlagsMask = 0;
  std::uint32_t fileFlags = 0;
  std::uint32_t fileOS = 0;
  std::uint32_t fileType = 0;
  std::uint32_t fileSubtype = 0;
  std::uint32_t fileDateMS = 0;
  std::uint32_t fileDateLS = 0;
};

// Size in bytes of the file's version block; 0 with error set to a system error number
// (on Linux the errno of the file access, or ENODATA when the file has no version
// resource).
std::uint32_t GetFileVersionInfoSize(const std::wstring& path, int& error);

// Copies the file's version block (at most size bytes) into data.
bool GetFileVersionInfo(const std::wstring& path, std::uint32_t size, void* data, int& error);

// The fixed file information of a version block; false with error set (on Linux EINVAL)
// when the block holds none.
bool VerQueryRootValue(const void* block, std::uint32_t size, FixedFileInfo& info, int& error);

}  // namespace platform
