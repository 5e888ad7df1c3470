/*
 * Converts text between wide strings and narrow bytes in UTF-8 or the system's ANSI code page
 * through MultiByteToWideChar and WideCharToMultiByte. The string helpers call twice: first with
 * no destination to learn the length, then into a buffer of exactly that size. Any failure, or a
 * second count that differs from the first, gives an empty string. InitProcessLocale has nothing
 * to set on Windows.
 */
#include "platform/codepage.h"

#include <windows.h>

namespace platform {
namespace {

// Every page other than Utf8 maps to the ANSI code page.
UINT WindowsCodePage(CodePage page) { return page == CodePage::Utf8 ? CP_UTF8 : CP_ACP; }

}  // namespace

int MultiByteToWide(CodePage page, const char* src, int srcLen, wchar_t* dst, int dstLen) {
  // A null source or a length of zero or less returns 0 before the system call, so -1 (measure to
  // the terminator) is never passed on.
  if (src == nullptr || srcLen <= 0) return 0;
  // A null destination forces a length of 0, which makes the system return the size needed instead
  // of writing.
  return MultiByteToWideChar(WindowsCodePage(page), 0, src, srcLen, dst, dst == nullptr ? 0 : dstLen);
}

int WideToMultiByte(CodePage page, const wchar_t* src, int srcLen, char* dst, int dstLen) {
  if (src == nullptr || srcLen <= 0) return 0;
  return WideCharToMultiByte(WindowsCodePage(page), 0, src, srcLen, dst, dst == nullptr ? 0 : dstLen,
                             nullptr, nullptr);
}

std::wstring AnsiToWide(const std::string& text) {
  const int srcLen = static_cast<int>(text.size());
  const int needed = MultiByteToWide(CodePage::Ansi, text.data(), srcLen, nullptr, 0);
  if (needed <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(needed), L'\0');
  if (MultiByteToWide(CodePage::Ansi, text.data(), srcLen, wide.data(), needed) != needed) return {};
  return wide;
}

std::string WideToAnsi(const std::wstring& text) {
  const int srcLen = static_cast<int>(text.size());
  const int needed = WideToMultiByte(CodePage::Ansi, text.data(), srcLen, nullptr, 0);
  if (needed <= 0) return {};
  std::string narrow(static_cast<std::size_t>(needed), '\0');
  if (WideToMultiByte(CodePage::Ansi, text.data(), srcLen, narrow.data(), needed) != needed) return {};
  return narrow;
}

// The ANSI code page is the system's; nothing to choose.
void InitProcessLocale() {}

}  // namespace platform
