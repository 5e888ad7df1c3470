// The log file is $ZENTRIVO_LOG_FILE, else $XDG_STATE_HOME/orvanta-zentrivo/launcher.log
// (XDG_STATE_HOME defaulting to ~/.local/state). Every line goes out in one write() on an
// O_APPEND descriptor.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "logger/LogFile.h"
#include "platform/linux/unique_fd.h"

namespace logfile {
namespace {

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return home;
  const passwd* entry = getpwuid(getuid());
  return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

void MakeFolders(const std::string& filePath) {
  for (std::size_t pos = filePath.find('/', 1); pos != std::string::npos;
       pos = filePath.find('/', pos + 1)) {
    mkdir(filePath.substr(0, pos).c_str(), 0700);
  }
}

std::string LogFilePath() {
  const char* explicitPath = std::getenv("ZENTRIVO_LOG_FILE");
  if (explicitPath != nullptr && *explicitPath != '\0') return explicitPath;
  const char* state = std::getenv("XDG_STATE_HOME");
  std::string folder = (state != nullptr && *state == '/') ? state : HomeFolder() + "/.local/state";
  return folder + "/orvanta-zentrivo/launcher.log";
}

}  // namespace

std::string TimeStamp() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[40];
  const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  char withMillis[48];
  std::snprintf(withMillis, sizeof withMillis, "%.*s.%03d", static_cast<int>(n), text,
                static_cast<int>(millis));
  return withMillis;
}

void Append(const std::string& text) {
  const std::string path = LogFilePath();
  platform::UniqueFd file(open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
  if (!file.IsOpen() && errno == ENOENT) {
    MakeFolders(path);
    file.Reset(open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
  }
  if (!file.IsOpen()) return;
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(file.Get(), text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace logfile
