/*
 * Turns narrow text into wide text and hands finished messages to the library's logger. Send asks
 * the loader for the logger anew on each call and keeps every exception inside.
 */
#include "app/Log.h"

namespace logging {

std::wstring Widen(std::string_view text) {
  std::wstring wide;
  wide.reserve(text.size());
  std::mbstate_t state{};
  std::size_t i = 0;
  while (i < text.size()) {
    wchar_t wc = 0;
    const std::size_t used = std::mbrtowc(&wc, text.data() + i, text.size() - i, &state);
    // An invalid or incomplete sequence keeps its first byte as its value and restarts the decoder
    // state, so the next byte decodes afresh.
    if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2)) {
      wide += static_cast<wchar_t>(static_cast<unsigned char>(text[i]));
      state = std::mbstate_t{};
      ++i;
      continue;
    }
    wide += wc;
    // A decoded null character reports 0 used bytes; stepping one byte keeps the loop moving.
    i += used == 0 ? 1 : used;
  }
  return wide;
}

void Send(int line, const char* function, const char* tag, int level,
          const std::wstring& message) noexcept {
  try {
    ILogger* logger = LoggerLoader::Instance().GetLogger();
    if (logger == nullptr) return;
    const std::wstring functionText = Widen(function != nullptr ? function : "");
    const std::wstring tagText = Widen(tag != nullptr ? tag : "");
    logger->Log(line, functionText.c_str(), tagText.c_str(), level, message.c_str());
  } catch (...) {
    // Logging never fails the caller.
  }
}

}  // namespace logging
