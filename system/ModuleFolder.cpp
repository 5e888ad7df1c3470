#include "system/ModuleFolder.h"

#include <algorithm>

#include "platform/module_file.h"
#include "platform/paths.h"

namespace {

// A root's separator is part of the folder: "/" and "C:\" name folders, "" and "C:" do not.
bool IsRootSeparator(const std::wstring& file, std::size_t separator) {
  if (separator == 0) return true;
  return platform::kPathsHaveDrives && separator == 2 && file[1] == L':';
}

}  // namespace

std::wstring FolderOfFile(const std::wstring& file) {
  const auto last = std::find_if(file.rbegin(), file.rend(), platform::IsPathSeparator);
  if (last == file.rend()) return {};
  const std::size_t separator = static_cast<std::size_t>(file.rend() - last) - 1;
  return file.substr(0, IsRootSeparator(file, separator) ? separator + 1 : separator);
}

std::wstring GetModuleFolder() { return FolderOfFile(platform::ModuleFileName()); }
