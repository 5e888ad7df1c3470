// The folder of the running executable, where the CA and CRL files are kept.
#pragma once

#include <string>

// The module file name without its last component and the separator before it; the
// root keeps its separator. Empty when the module file name cannot be read.
std::wstring GetModuleFolder();

// The same cut for any file name: "/x" gives "/", and where paths have drives "C:\x"
// gives "C:\". Empty when the name has no separator.
std::wstring FolderOfFile(const std::wstring& file);
