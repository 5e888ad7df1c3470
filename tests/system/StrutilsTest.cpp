#include <gtest/gtest.h>

#include "system/strutils.h"

// Narrow text is in the system code page: UTF-8 on Linux, the ANSI code page on Windows
// (Wine's is 1252).
TEST(Strutils, ConvertsWholeTextsBothWays) {
  const struct {
    std::string narrow;
    std::string utf8;
    std::wstring wide;
  } cases[] = {
      {"", "", L""},
      {"plain ASCII", "plain ASCII", L"plain ASCII"},
#ifdef _WIN32
      {"C:/Program Files/\xc4rger \x80", "C:/Program Files/\xc3\x84rger \xe2\x82\xac",
       L"C:/Program Files/\u00c4rger \u20ac"},
#else
      {"C:/Program Files/\xc3\x84rger \xe2\x82\xac", "C:/Program Files/\xc3\x84rger \xe2\x82\xac",
       L"C:/Program Files/\u00c4rger \u20ac"},
      {"\xf0\x9f\x98\x80 emoji", "\xf0\x9f\x98\x80 emoji", L"\U0001F600 emoji"},
#endif
  };
  for (const auto& c : cases) {
    EXPECT_EQ(strutils::MBToWide(c.narrow), c.wide) << c.narrow;
    EXPECT_EQ(strutils::WideToMB(c.wide), c.narrow) << c.narrow;
    EXPECT_EQ(strutils::WideToUTF8(c.wide), c.utf8) << c.utf8;
  }
  // A surrogate pair in UTF-16.
  EXPECT_EQ(strutils::WideToUTF8(L"\U0001F600 emoji"), "\xf0\x9f\x98\x80 emoji");
}

TEST(Strutils, TextStopsAtTheFirstZero) {
  EXPECT_EQ(strutils::MBToWide(std::string("ab\0cd", 5)), L"ab");
  EXPECT_EQ(strutils::WideToMB(std::wstring(L"ab\0cd", 5)), "ab");
  EXPECT_EQ(strutils::WideToUTF8(std::wstring(L"\0cd", 3)), "");
}

#ifdef _WIN32
// The system's calls, without their strict flags, do not fail: a letter the code page
// lacks becomes its default character, a lone surrogate the replacement character.
TEST(Strutils, UnconvertibleLettersAreReplaced) {
  EXPECT_EQ(strutils::WideToMB(L"\U0001F600 emoji"), "?? emoji");
  EXPECT_EQ(strutils::WideToUTF8(std::wstring(1, static_cast<wchar_t>(0xD800))), "\xef\xbf\xbd");
}
#else
TEST(Strutils, FailedConversionsGiveEmptyText) {
  EXPECT_EQ(strutils::MBToWide("valid \xff\xfe invalid"), L"");
  EXPECT_EQ(strutils::MBToWide("truncated \xe2\x82"), L"");
  EXPECT_EQ(strutils::WideToUTF8(std::wstring(1, static_cast<wchar_t>(0xD800))), "");
  EXPECT_EQ(strutils::WideToUTF8(std::wstring(1, static_cast<wchar_t>(0x110000))), "");
}
#endif
