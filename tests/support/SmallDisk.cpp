#include "tests/support/SmallDisk.h"

#ifndef _WIN32
#include <sys/statvfs.h>
#endif

#include "tests/support/RootOnly.h"
#include "tests/support/TestSupport.h"

namespace testsupport {

SmallDisk::SmallDisk(const std::string& folder, const std::string& options) : folder_(folder) {
#ifdef _WIN32
  static_cast<void>(options);
  error_ = "Windows has no small disk to mount over a folder (tmpfs)";
  return;
#endif
  if (!IsRoot()) {
    error_ = "mounting needs root";
    return;
  }
  const ProcessResult mount = RunProcess({"mount", "-t", "tmpfs", "-o", options, "tmpfs", folder_});
  mounted_ = mount.exitCode == 0;
  if (!mounted_) error_ = mount.output;
}

SmallDisk::~SmallDisk() {
  if (mounted_) RunProcess({"umount", "-l", folder_});
}

unsigned long long SmallDisk::UsedBytes() const {
#ifdef _WIN32
  return ~0ULL;
#else
  struct statvfs info {};
  if (statvfs(folder_.c_str(), &info) != 0) return ~0ULL;
  return static_cast<unsigned long long>(info.f_blocks - info.f_bfree) * info.f_frsize;
#endif
}

}  // namespace testsupport
