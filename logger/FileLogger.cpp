// The stand-in logging library. One line per call:
//   <local time with milliseconds> [<level>] <tag> <function>:<line> <message>
// in UTF-8, appended to $ZENTRIVO_LOG_FILE, else $XDG_STATE_HOME/orvanta-zentrivo/launcher.log
// (XDG_STATE_HOME defaulting to ~/.local/state). Every line goes out in one write() on an
// O_APPEND descriptor, so lines from threads and processes never interleave. Nothing here
// may fail the caller: every error is swallowed.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>

#include "logger/ILogger.h"
#include "platform/linux/unique_fd.h"

namespace {

// Writes one wide character into out as UTF-8, taking each wchar_t as a whole code point. Values
// above 0x10FFFF and surrogate values become U+FFFD. Example: U+00E9 is below 0x800, so it becomes
// 0xC3 (0xC0 | 3) followed by 0xA9 (0x80 | 0x29).
void AppendUtf8(std::string& out, wchar_t wc) {
  auto c = static_cast<std::uint32_t>(wc);
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Line breaks inside a message are escaped so that one call stays one line.
void AppendText(std::string& out, const wchar_t* text) {
  // A null tag, function or message adds nothing, and the separators around it stay in the line.
  if (text == nullptr) return;
  for (; *text != L'\0'; ++text) {
    if (*text == L'\n') {
      out += "\\n";
    } else if (*text == L'\r') {
      out += "\\r";
    } else {
      AppendUtf8(out, *text);
    }
  }
}

// HOME is used first; when it is unset or empty, the password entry of the real user is used. When
// neither gives a folder the result is empty, and the default log path then starts at
// "/.local/state".
std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return home;
  const passwd* entry = getpwuid(getuid());
  return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

// Creates every ancestor folder of filePath, shortest first, with owner-only rights, and ignores
// every error, including folders that already exist. The search starts at index 1, so a leading
// '/' never produces an empty name, and the last component is never created. Example: "/a/b/c.log"
// makes "/a" and then "/a/b".
void MakeFolders(const std::string& filePath) {
  for (std::size_t pos = filePath.find('/', 1); pos != std::string::npos;
       pos = filePath.find('/', pos + 1)) {
    mkdir(filePath.substr(0, pos).c_str(), 0700);
  }
}

// The path is resolved again on every call, so changing the environment between lines moves the
// log. XDG_STATE_HOME counts only when it is absolute.
std::string LogFilePath() {
  const char* explicitPath = std::getenv("ZENTRIVO_LOG_FILE");
  if (explicitPath != nullptr && *explicitPath != '\0') return explicitPath;
  const char* state = std::getenv("XDG_STATE_HOME");
  std::string folder = (state != nullptr && *state == '/') ? state : HomeFolder() + "/.local/state";
  return folder + "/orvanta-zentrivo/launcher.log";
}

std::string TimeStamp() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[40];
  // strftime returns 0 when the text does not fit, and %.*s then prints nothing before the
  // milliseconds.
  const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  char withMillis[48];
  std::snprintf(withMillis, sizeof withMillis, "%.*s.%03d", static_cast<int>(n), text,
                static_cast<int>(millis));
  return withMillis;
}

class FileLogger final : public ILogger {
 public:
  void Release() override {}

  void Log(int line, const wchar_t* function, const wchar_t* tag, int level,
           const wchar_t* message) override {
    // Catching everything also covers allocation failures while the line is being built.
    try {
      std::string text = TimeStamp();
      text += " [" + std::to_string(level) + "] ";
      AppendText(text, tag);
      text += ' ';
      AppendText(text, function);
      text += ':' + std::to_string(line) + ' ';
      AppendText(text, message);
      text += '\n';
      Append(text);
    } catch (...) {
      // A logger never fails its caller.
    }
  }

 private:
  void Append(const std::string& text) {
    // The mutex orders the threads of this process. O_APPEND puts each write from another process
    // at the current end of the file.
    std::lock_guard<std::mutex> guard(lock_);
    const std::string path = LogFilePath();
    platform::UniqueFd file(open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
    // ENOENT is taken to mean a missing folder, so the folders are made and the open is tried once
    // more. Any other error drops the line.
    if (!file.IsOpen() && errno == ENOENT) {
      MakeFolders(path);
      file.Reset(open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
    }
    if (!file.IsOpen()) return;
    std::size_t done = 0;
    // After a partial write the loop continues, and it retries on EINTR. Any other failure, or a
    // write of zero bytes, drops the rest of the line.
    while (done < text.size()) {
      const ssize_t n = write(file.Get(), text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
  }

  std::mutex lock_;
};

// GetLogger hands out this one static instance. Release does nothing, so the object lives as long
// as the library.
FileLogger theLogger;

}  // namespace

// C linkage and default visibility let the program look this function up by name at run time. A
// null out-pointer is ignored.
extern "C" __attribute__((visibility("default"))) void GetLogger(ILogger** logger) {
  if (logger != nullptr) *logger = &theLogger;
}
