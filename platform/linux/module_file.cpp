/*
 * Returns the running executable's path, read from the /proc/self/exe link, as a wide string.
 */
#include "platform/module_file.h"

#include <limits.h>
#include <unistd.h>

#include "platform/codepage.h"

namespace platform {

std::wstring ModuleFileName() {
  char buffer[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
  // readlink does not terminate the buffer, and a result that fills it may be truncated, so it is
  // rejected.
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return {};
  return AnsiToWide(std::string(buffer, static_cast<std::size_t>(n)));
}

}  // namespace platform
