// Known folders (the stand-in for SHGetKnownFolderPath / SHGetFolderPathW).
// Each is the Linux-native location and can be redirected through the environment:
//   ProgramFilesX86  $ZENTRIVO_PROGRAM_FILES_X86, else /opt
//   Downloads        $XDG_DOWNLOAD_DIR, else XDG_DOWNLOAD_DIR of
//                    $XDG_CONFIG_HOME/user-dirs.dirs (default ~/.config), else ~/Downloads
//   CommonAppData    the first entry of $XDG_CONFIG_DIRS, else /etc/xdg
#pragma once

#include <string>

namespace platform {

enum class KnownFolder { ProgramFilesX86, Downloads, CommonAppData };

// Fills path (without a trailing separator) and returns 0, or returns a system error
// number.
int GetKnownFolderPath(KnownFolder folder, std::wstring& path);

}  // namespace platform
