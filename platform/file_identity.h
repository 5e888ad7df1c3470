// Whether a path leads to a file that is already open (the stand-in for comparing the
// volume serial number and file index that GetFileInformationByHandle reports). Names
// are no proof: "x", "./x" and a link to x are one file.
#pragma once

#include <string>

class wxFile;

namespace platform {

// True when the path, followed through links, leads to the open file: the same
// file on the same volume (on Linux the device and inode). False when either cannot be
// looked at.
bool IsSameFile(const wxFile& openFile, const std::wstring& path);

}  // namespace platform
