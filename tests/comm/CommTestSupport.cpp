/*
 * Supplies the system caption the probe reports. On Linux it is the caption the caller passes in,
 * which each folder's os-release gives. On Windows it is the machine's own operating system
 * caption, read from wmic once and kept for the rest of the process.
 */
#include "tests/comm/CommTestSupport.h"

#include <stdexcept>

namespace commtest {

#ifdef _WIN32
// wmic writes UTF-16: "Caption", then the value padded with blanks.
std::string SystemCaption(const std::string&) {
  static const std::string caption = [] {
    const testsupport::ProcessResult run =
        testsupport::RunProcess({"C:\\windows\\system32\\wbem\\wmic.exe", "os", "get", "Caption"});
    std::string text;
    for (const char c : run.output) {
      // Keeping only nonzero ASCII bytes turns wmic's UTF-16 output into plain text. Dropping CR
      // lets the lines be split on LF alone.
      if (c != '\0' && c != '\r' && static_cast<unsigned char>(c) < 0x80) text += c;
    }
    const std::size_t line = text.find('\n');
    if (run.exitCode != 0 || line == std::string::npos) throw std::runtime_error("wmic: " + text);
    std::string value = text.substr(line + 1);
    value = value.substr(0, value.find('\n'));
    // Trailing blanks are cut. For an all-blank value, find_last_not_of gives npos and npos + 1
    // wraps to 0, so the result is empty.
    return value.substr(0, value.find_last_not_of(' ') + 1);
  }();
  return caption;
}
#else
std::string SystemCaption(const std::string& linuxCaption) { return linuxCaption; }
#endif

}  // namespace commtest
