// The shell's "open" (the stand-in for ShellExecuteW with the verb "open").
//
// An executable regular file is started directly: detached in a session of its own, with
// standard input, output and error on /dev/null, in the caller's working folder, and not
// waited for. Any other file (or folder) is handed to the desktop's opener, xdg-open,
// found through PATH, in the same detached way.
//
// Results keep the shell's convention: above 32 is success; otherwise one of the shell's
// error values below.
#pragma once

#include <string>

namespace platform {

inline constexpr int kShellSuccess = 42;
inline constexpr int kShellFileNotFound = 2;
inline constexpr int kShellPathNotFound = 3;
inline constexpr int kShellAccessDenied = 5;
inline constexpr int kShellOutOfMemory = 8;
inline constexpr int kShellBadFormat = 11;
inline constexpr int kShellNoAssociation = 31;

// parameters are split into arguments by the Windows command-line rules. The show
// command has no meaning for a Linux desktop and is accepted as it is.
int ShellOpen(const std::wstring& path, const std::wstring& parameters, int showCommand);

}  // namespace platform
