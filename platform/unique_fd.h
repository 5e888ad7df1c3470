// Small POSIX helpers shared by the stand-ins: an owned file descriptor, and the
// collection of a child process that nobody waits for.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <utility>

namespace platform {

// An open file descriptor, closed with its owner.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int Get() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }
  void Reset() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  }

 private:
  int fd_ = -1;
};

// A child that the caller does not wait for is collected by a small thread, so that it
// does not linger as a zombie while this process runs on.
void ReapChildLater(pid_t pid);

}  // namespace platform
