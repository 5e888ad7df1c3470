// A small tmpfs of its own mounted over a folder while the object lives, lazily unmounted
// at the end even when the test fails: a disk that fills up, or one that is read-only.
// Mounting needs root. The folder is one of the Linux side, also under Wine, where a test
// points a system folder of the prefix at it.
#pragma once

#include <string>

namespace testsupport {

// The error a write to a full disk reports: ERROR_DISK_FULL on Windows, else ENOSPC.
#ifdef _WIN32
inline constexpr int kDiskFullError = 112;
#else
inline constexpr int kDiskFullError = 28;
#endif

class SmallDisk {
 public:
  // options as "mount -o" takes them, e.g. "size=1m,mode=0700" or "ro,size=1m".
  SmallDisk(const std::string& folder, const std::string& options);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool Mounted() const { return mounted_; }
  // Why it could not be mounted.
  const std::string& Error() const { return error_; }
  // Bytes in use on it.
  unsigned long long UsedBytes() const;

 private:
  std::string folder_;
  bool mounted_ = false;
  std::string error_;
};

}  // namespace testsupport
