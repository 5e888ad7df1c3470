#include "tests/support/SmallDisk.h"

#include <filesystem>
#include <system_error>

#include "tests/support/RootOnly.h"
#include "tests/support/TestSupport.h"

namespace testsupport {

SmallDisk::SmallDisk(const std::string& folder, const std::string& options) : folder_(folder) {
  if (!IsRoot()) {
    error_ = "mounting needs root";
    return;
  }
  // Under Wine, mount is a Linux program like the servers: it mounts over the folder of
  // the Linux side, and it alone knows whether the user may.
  const ProcessResult mount = RunProcess({"mount", "-t", "tmpfs", "-o", options, "tmpfs", folder_});
  mounted_ = mount.exitCode == 0;
  if (!mounted_) error_ = mount.output;
}

SmallDisk::~SmallDisk() {
  if (mounted_) RunProcess({"umount", "-l", folder_});
}

unsigned long long SmallDisk::UsedBytes() const {
  std::error_code error;
  // With a trailing separator: the Windows library asks about the folder a name stands
  // in, and a name without one stands in the parent, off the small disk.
  const std::filesystem::space_info space = std::filesystem::space(folder_ + "/", error);
  if (error) return ~0ULL;
  return space.capacity - space.free;
}

}  // namespace testsupport
