/*
 * Converts between the system code page, UTF-8 and wide text through the platform code-page calls.
 * Each wrapper passes its code page and direction to one shared measure-then-convert template.
 */
#include "system/strutils.h"

#include <exception>
#include <vector>

#include "app/Log.h"
#include "platform/codepage.h"

namespace strutils {
namespace {

// Measure, convert into a zero-filled buffer one unit longer than measured, and keep the
// text up to its first zero unit.
template <typename To, typename From, typename Convert>
std::basic_string<To> ConvertWhole(const std::basic_string<From>& text, Convert convert) {
  // An empty input returns before any call, so the converter never sees a zero length.
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  // A null destination with size zero asks only for the output length in units.
  const int needed = convert(text.data(), length, nullptr, 0);
  if (needed <= 0) return {};
  std::vector<To> buffer(static_cast<std::size_t>(needed) + 1, To(0));
  if (convert(text.data(), length, buffer.data(), needed) <= 0) return {};
  // Because the string is built from a pointer, an input such as "a\0b" comes back as "a".
  return std::basic_string<To>(buffer.data());
}

}  // namespace

std::wstring MBToWide(const std::string& text) {
  try {
    return ConvertWhole<wchar_t>(text, [](const char* s, int n, wchar_t* d, int dn) {
      return platform::MultiByteToWide(platform::CodePage::Ansi, s, n, d, dn);
    });
  } catch (const std::exception& e) {
    // A conversion failure by itself gives an empty text without a log entry; only a thrown
    // standard exception is logged.
    ZLOG("strutils::MBToWide", "ProjectBase", 4, "Unexpected std exception, what: ", e.what());
    return {};
  }
}

std::string WideToMB(const std::wstring& text) {
  try {
    return ConvertWhole<char>(text, [](const wchar_t* s, int n, char* d, int dn) {
      return platform::WideToMultiByte(platform::CodePage::Ansi, s, n, d, dn);
    });
  } catch (const std::exception& e) {
    ZLOG("strutils::WideToMB", "ProjectBase", 4, "Unexpected std exception, what: ", e.what());
    return {};
  }
}

std::string WideToUTF8(const std::wstring& text) {
  try {
    return ConvertWhole<char>(text, [](const wchar_t* s, int n, char* d, int dn) {
      return platform::WideToMultiByte(platform::CodePage::Utf8, s, n, d, dn);
    });
  } catch (const std::exception& e) {
    ZLOG("strutils::WideToUTF8", "ProjectBase", 4, "Unexpected std exception, what: ", e.what());
    return {};
  }
}

}  // namespace strutils
