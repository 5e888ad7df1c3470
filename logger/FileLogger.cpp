// The stand-in logging library. One line per call:
//   <local time with milliseconds> [<level>] <tag> <function>:<line> <message>
// in UTF-8, appended to the log file (logger/LogFile.h). Nothing here may fail the caller:
// every error is swallowed.
#include <cstdint>
#include <mutex>
#include <string>

#include "logger/ILogger.h"
#include "logger/LogFile.h"

namespace {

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

class FileLogger final : public ILogger {
 public:
  void Release() override {}

  void Log(int line, const wchar_t* function, const wchar_t* tag, int level,
           const wchar_t* message) override {
    try {
      std::string text = logfile::TimeStamp();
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
    std::lock_guard<std::mutex> guard(lock_);
    logfile::Append(text);
  }

  std::mutex lock_;
};

FileLogger theLogger;

}  // namespace

#ifdef _WIN32
#define ZENTRIVO_LOGGER_EXPORT __declspec(dllexport)
#else
#define ZENTRIVO_LOGGER_EXPORT __attribute__((visibility("default")))
#endif

extern "C" ZENTRIVO_LOGGER_EXPORT void GetLogger(ILogger** logger) {
  if (logger != nullptr) *logger = &theLogger;
}
