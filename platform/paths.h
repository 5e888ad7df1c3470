// How this system spells paths: the separator between folders, and whether a path may
// start with a drive ("C:\").
#pragma once

namespace platform {

#ifdef _WIN32
inline constexpr wchar_t kPathSeparator = L'\\';
inline constexpr bool kPathsHaveDrives = true;
#else
inline constexpr wchar_t kPathSeparator = L'/';
inline constexpr bool kPathsHaveDrives = false;
#endif

// Windows takes a slash between folders as well as its own backslash.
constexpr bool IsPathSeparator(wchar_t c) { return c == kPathSeparator || c == L'/'; }

}  // namespace platform
