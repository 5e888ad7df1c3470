#include <gtest/gtest.h>

#include "system/strutils.h"

TEST(Strutils, ConvertsWholeTextsBothWays) {
  const struct {
    std::string narrow;
    std::wstring wide;
  } cases[] = {
      {"", L""},
      {"plain ASCII", L"plain ASCII"},
      {"C:/Program Files/\xc3\x84rger \xe2\x82\xac", L"C:/Program Files/\u00c4rger \u20ac"},
      {"\xf0\x9f\x98\x80 emoji", L"\U0001F600 emoji"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(strutils::MBToWide(c.narrow), c.wide) << c.narrow;
    EXPECT_EQ(strutils::WideToMB(c.wide), c.narrow) << c.narrow;
    EXPECT_EQ(strutils::WideToUTF8(c.wide), c.narrow) << c.narrow;
  }
}

TEST(Strutils, TextStopsAtTheFirstZero) {
  EXPECT_EQ(strutils::MBToWide(std::string("ab\0cd", 5)), L"ab");
  EXPECT_EQ(strutils::WideToMB(std::wstring(L"ab\0cd", 5)), "ab");
  EXPECT_EQ(strutils::WideToUTF8(std::wstring(L"\0cd", 3)), "");
}

TEST(Strutils, FailedConversionsGiveEmptyText) {
  EXPECT_EQ(strutils::MBToWide("valid \xff\xfe invalid"), L"");
  EXPECT_EQ(strutils::MBToWide("truncated \xe2\x82"), L"");
  EXPECT_EQ(strutils::WideToUTF8(std::wstring(1, static_cast<wchar_t>(0xD800))), "");
  EXPECT_EQ(strutils::WideToUTF8(std::wstring(1, static_cast<wchar_t>(0x110000))), "");
}
