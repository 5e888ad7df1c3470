/*
 * Converts text between wide characters and a byte code page. UTF-8 is decoded and encoded by hand
 * with strict validity checks, while the Ansi page goes through the C library's multibyte
 * functions under the current locale. Decode and Encode build the whole result in a vector and
 * fail the entire conversion on any bad unit. ConvertUnits wraps them in a size-query convention:
 * with no buffer it returns the needed count, and it returns 0 for a short buffer or invalid
 * input. The Ansi page follows the locale that InitProcessLocale sets; before that call, the C
 * library's default C locale applies.
 */
#include "platform/codepage.h"

#include <langinfo.h>

#include <climits>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

namespace platform {
namespace {

// Decodes one UTF-8 sequence at src; returns its length or 0 when it is invalid.
int DecodeUtf8(const unsigned char* src, int left, std::uint32_t& cp) {
  // The lead byte fixes the sequence length and its payload bits: for example, 0xE2 matches
  // 1110xxxx, giving length 3 and a starting cp of 0x2.
  const unsigned char lead = src[0];
  int length = 0;
  if (lead < 0x80) {
    cp = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    cp = lead & 0x07;
  } else {
    // Continuation bytes (10xxxxxx) and bytes from 0xF8 upwards cannot start a sequence.
    return 0;
  }
  // A sequence cut off by the end of the input is invalid; it is not waited for.
  if (left < length) return 0;
  for (int i = 1; i < length; ++i) {
    if ((src[i] & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC gives ((2<<6)|0x02)<<6|0x2C = 0x20AC.
    cp = (cp << 6) | (src[i] & 0x3F);
  }
  static const std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  // This rejects overlong forms (C0 80 decodes to 0, below the two-byte minimum of 0x80), values
  // past U+10FFFF and surrogate halves.
  if (cp < kSmallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return length;
}

int EncodeUtf8(std::uint32_t cp, char* out) {
  // Surrogates and out-of-range values have no UTF-8 form, and the 0 returned here makes Encode
  // fail.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  // Four bytes cover U+10000 to U+10FFFF, because each wide unit is encoded as one whole code
  // point.
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

// Decodes the whole input into wide units; false on an invalid sequence.
bool Decode(CodePage page, const char* src, int srcLen, std::vector<wchar_t>& out) {
  std::mbstate_t state{};
  int i = 0;
  while (i < srcLen) {
    if (src[i] == '\0') {  // a zero is converted like any other unit
      out.push_back(L'\0');
      ++i;
      // The shift state is reset, as it would be after mbrtowc reads a null character, so the next
      // unit decodes from the initial state.
      state = std::mbstate_t{};
      continue;
    }
    if (page == CodePage::Utf8) {
      std::uint32_t cp = 0;
      const int used = DecodeUtf8(reinterpret_cast<const unsigned char*>(src + i), srcLen - i, cp);
      if (used == 0) return false;
      // Each code point becomes exactly one wide unit.
      out.push_back(static_cast<wchar_t>(cp));
      i += used;
    } else {
      wchar_t wc = 0;
      const std::size_t used = std::mbrtowc(&wc, src + i, static_cast<std::size_t>(srcLen - i), &state);
      // (size_t)-1 marks an invalid sequence and (size_t)-2 one left incomplete at the end of the
      // input; either fails the whole conversion.
      if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2)) return false;
      out.push_back(wc);
      // mbrtowc returns 0 only for a null character, which is already handled above; the guard
      // still moves i forward.
      i += static_cast<int>(used == 0 ? 1 : used);
    }
  }
  return true;
}

bool Encode(CodePage page, const wchar_t* src, int srcLen, std::vector<char>& out) {
  std::mbstate_t state{};
  // This is large enough for the longest multibyte character of any locale and for four UTF-8
  // bytes.
  char unit[MB_LEN_MAX > 4 ? MB_LEN_MAX : 4];
  for (int i = 0; i < srcLen; ++i) {
    int used = 0;
    if (page == CodePage::Utf8) {
      used = EncodeUtf8(static_cast<std::uint32_t>(src[i]), unit);
      if (used == 0) return false;
    } else {
      const std::size_t n = std::wcrtomb(unit, src[i], &state);
      // A wide character that the locale cannot represent fails the whole conversion.
      if (n == static_cast<std::size_t>(-1)) return false;
      used = static_cast<int>(n);
    }
    out.insert(out.end(), unit, unit + used);
  }
  return true;
}

template <typename From, typename To, typename Converter>
int ConvertUnits(const From* src, int srcLen, To* dst, int dstLen, Converter convert) {
  // Null or empty input returns 0, the same value a failure returns.
  if (src == nullptr || srcLen <= 0) return 0;
  std::vector<To> units;
  if (!convert(src, srcLen, units) || units.empty()) return 0;
  const int needed = static_cast<int>(units.size());
  // A null dst or a zero dstLen asks only for the size: the six UTF-8 bytes of "héllo" return 5
  // without writing anything.
  if (dst == nullptr || dstLen == 0) return needed;
  // A buffer that is short by even one unit gets nothing written and 0 back; no terminator is
  // added beyond what the input held.
  if (dstLen < needed) return 0;
  std::memcpy(dst, units.data(), units.size() * sizeof(To));
  return needed;
}

}  // namespace

int MultiByteToWide(CodePage page, const char* src, int srcLen, wchar_t* dst, int dstLen) {
  return ConvertUnits(src, srcLen, dst, dstLen, [page](const char* s, int n, std::vector<wchar_t>& out) {
    return Decode(page, s, n, out);
  });
}

int WideToMultiByte(CodePage page, const wchar_t* src, int srcLen, char* dst, int dstLen) {
  return ConvertUnits(src, srcLen, dst, dstLen, [page](const wchar_t* s, int n, std::vector<char>& out) {
    return Encode(page, s, n, out);
  });
}

std::wstring AnsiToWide(const std::string& text) {
  std::vector<wchar_t> units;
  // Invalid input gives an empty string, which cannot be told apart from empty input.
  if (!Decode(CodePage::Ansi, text.data(), static_cast<int>(text.size()), units)) return {};
  return std::wstring(units.begin(), units.end());
}

std::string WideToAnsi(const std::wstring& text) {
  std::vector<char> units;
  if (!Encode(CodePage::Ansi, text.data(), static_cast<int>(text.size()), units)) return {};
  return std::string(units.begin(), units.end());
}

void InitProcessLocale() {
  std::setlocale(LC_ALL, "");
  const char* lcAll = std::getenv("LC_ALL");
  // If the environment leaves the ASCII-only codeset that glibc reports for the C locale, and
  // LC_ALL does not force it, character handling switches to C.UTF-8 when the system has it.
  const bool plainC = std::strcmp(nl_langinfo(CODESET), "ANSI_X3.4-1968") == 0;
  if (plainC && (lcAll == nullptr || *lcAll == '\0') &&
      std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr) {
    // The toolkit sets the locale again from the environment; let it find the same one.
    setenv("LC_CTYPE", "C.UTF-8", 1);
  }
}

}  // namespace platform
