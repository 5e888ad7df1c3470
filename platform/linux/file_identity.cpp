/*
 * Compares the device and inode numbers from fstat and stat to decide whether an open file and a
 * path are one file; an unconvertible path or a failed call gives false.
 */
#include "platform/file_identity.h"

#include <sys/stat.h>
#include <wx/file.h>

#include "platform/codepage.h"

namespace platform {

bool IsSameFile(const wxFile& openFile, const std::wstring& path) {
  const std::string narrow = WideToAnsi(path);
  struct stat opened {};
  struct stat named {};
  if (narrow.empty() || fstat(openFile.fd(), &opened) != 0 || stat(narrow.c_str(), &named) != 0) return false;
  return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

}  // namespace platform
