// Whether a path leads to a file that is already open (the stand-in for comparing the
// volume serial number and file index that GetFileInformationByHandle reports). Names
// are no proof: "x", "./x" and a link to x are one file.
#pragma once

#include <string>

namespace platform {

// True when the path, followed through symbolic links, leads to the open file: the same
// device and inode. False when either cannot be looked at.
bool IsSameFile(int openFile, const std::wstring& path);

}  // namespace platform
