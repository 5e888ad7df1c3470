// The log file is $ZENTRIVO_LOG_FILE, else $XDG_STATE_HOME/orvanta-zentrivo/launcher.log
// (XDG_STATE_HOME defaulting to ~/.local/state). Every line goes out in one write() on an
// O_APPEND descriptor.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "logger/LogFile.h"
#include "platform/linux/unique_fd.h"

namespace logfile {
namespace {

// HOME when it is set and not empty, else the password entry of the real user, else an empty
// string.
std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return home;
  const passwd* entry = getpwuid(getuid());
  return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

// Creates each ancestor folder shortest first with owner-only rights and ignores errors; the file
// itself is not created.
void MakeFolders(const std::string& filePath) {
  for (std::size_t pos = filePath.find('/', 1); pos != std::string::npos;
       pos = filePath.find('/', pos + 1)) {
    mkdir(filePath.substr(0, pos).c_str(), 0700);
  }
}

// Resolved on each call. XDG_STATE_HOME is used only when it starts with '/'.
std::string LogFilePath() {
  const char* explicitPath = std::getenv("ZENTRIVO_LOG_FILE");
  if (explicitPath != nullptr && *explicitPath != '\0') return explicitPath;
  const char* state = std::getenv("XDG_STATE_HOME");
  std::string folder = (state != nullptr && *state == '/') ? state : HomeFolder() + "/.local/state";
  return folder + "/orvanta-zentrivo/launcher.log";
}

}  // namespace

// localtime_r fills a tm owned by the caller, so concurrent callers never share a static buffer.
std::tm LocalTime(std::time_t moment) {
  std::tm local{};
  localtime_r(&moment, &local);
  return local;
}

// No lock is taken here: one write on an O_APPEND descriptor keeps each line whole. Only ENOENT
// leads to making the folders and one retry.
void Append(const std::string& text) {
  const std::string path = LogFilePath();
  platform::UniqueFd file(open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
  if (!file.IsOpen() && errno == ENOENT) {
    MakeFolders(path);
    file.Reset(open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
  }
  if (!file.IsOpen()) return;
  std::size_t done = 0;
  // Partial writes are continued and EINTR is retried; any other failure drops the rest of the
  // line.
  while (done < text.size()) {
    const ssize_t n = write(file.Get(), text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace logfile
