#include "platform/file_identity.h"

#include <sys/stat.h>

#include "platform/codepage.h"

namespace platform {

bool IsSameFile(int openFile, const std::wstring& path) {
  const std::string narrow = WideToAnsi(path);
  struct stat opened {};
  struct stat named {};
  if (narrow.empty() || fstat(openFile, &opened) != 0 || stat(narrow.c_str(), &named) != 0) return false;
  return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

}  // namespace platform
