#include "system/ModuleFolder.h"

#include "platform/module_file.h"

std::wstring GetModuleFolder() {
  const std::wstring file = platform::ModuleFileName();
  const std::size_t separator = file.find_last_of(L'/');
  if (separator == std::wstring::npos) return {};
  return separator == 0 ? file.substr(0, 1) : file.substr(0, separator);
}
