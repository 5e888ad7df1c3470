// The one log helper of the program. Every caller writes
//   ZLOG("ProcessHandler::CheckHash", "ProcessHandler", 4, "Hash is invalid");
// with the qualified function name, the source tag, the level (4 failures, 2 notices) and
// the message parts. Parts are streamed in order; narrow text is taken in the process's
// code page; an integer that follows a text ending in "0x" is written in lowercase
// hexadecimal, any other number in decimal. A log call never throws into its caller.
#pragma once

#include <cwchar>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

#include "app/LoggerLoader.h"

namespace logging {

// Narrow text to wide, unit by unit with the process locale; undecodable bytes are kept
// as their byte value so that nothing of a message gets lost.
std::wstring Widen(std::string_view text);

class MessageBuilder {
 public:
  void Append(const char* text) { AppendText(Widen(text != nullptr ? text : "")); }
  void Append(const std::string& text) { AppendText(Widen(text)); }
  void Append(std::string_view text) { AppendText(Widen(text)); }
  void Append(const wchar_t* text) { AppendText(text != nullptr ? text : L""); }
  void Append(const std::wstring& text) { AppendText(text); }
  void Append(char c) { AppendText(Widen(std::string_view(&c, 1))); }
  void Append(wchar_t c) { AppendText(std::wstring(1, c)); }
  void Append(bool value) { AppendText(value ? L"true" : L"false"); }

  template <typename Number, typename = std::enable_if_t<std::is_arithmetic_v<Number>>>
  void Append(Number value) {
    std::wostringstream stream;
    if constexpr (std::is_integral_v<Number>) {
      if (EndsWithHexPrefix()) {
        stream << std::hex << static_cast<std::make_unsigned_t<Number>>(value);
      } else {
        stream << +value;
      }
    } else {
      stream << value;
    }
    AppendText(stream.str());
  }

  const std::wstring& Text() const { return text_; }

 private:
  void AppendText(std::wstring_view text) { text_.append(text); }
  bool EndsWithHexPrefix() const {
    return text_.size() >= 2 && text_.compare(text_.size() - 2, 2, L"0x") == 0;
  }

  std::wstring text_;
};

void Send(int line, const char* function, const char* tag, int level,
          const std::wstring& message) noexcept;

template <typename... Parts>
void Write(int line, const char* function, const char* tag, int level,
           const Parts&... parts) noexcept {
  try {
    if (LoggerLoader::Instance().GetLogger() == nullptr) return;
    MessageBuilder message;
    (message.Append(parts), ...);
    Send(line, function, tag, level, message.Text());
  } catch (...) {
    // Logging never fails the caller.
  }
}

}  // namespace logging

#define ZLOG(function, tag, level, ...) \
  ::logging::Write(__LINE__, function, tag, level, __VA_ARGS__)
