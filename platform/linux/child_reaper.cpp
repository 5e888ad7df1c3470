#include "platform/linux/child_reaper.h"

#include <sys/wait.h>

#include <cerrno>
#include <system_error>
#include <thread>

namespace platform {

void ReapChildLater(pid_t pid) {
  try {
    std::thread([pid] {
      while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // Without a thread the child is collected when this process ends.
  }
}

}  // namespace platform
