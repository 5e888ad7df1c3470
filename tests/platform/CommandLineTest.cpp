#include <gtest/gtest.h>

#include "platform/command_line.h"

TEST(SplitCommandLine, FollowsTheWindowsRules) {
  using Args = std::vector<std::wstring>;
  const struct {
    std::wstring line;
    Args expected;
  } cases[] = {
      {L"", {}},
      {L"   \t ", {}},
      {L"a b\tc", {L"a", L"b", L"c"}},
      {L"http://host/x.crl \"/opt/My Folder/x.crl\"",
       {L"http://host/x.crl", L"/opt/My Folder/x.crl"}},
      {L"\"a b\"c d", {L"a bc", L"d"}},
      {L"\"\"", {L""}},
      {L"a\\\\b", {L"a\\\\b"}},           // backslashes without a quote are literal
      {L"a\\\"b", {L"a\"b"}},             // 1 backslash + quote: literal quote
      {L"a\\\\\"b c\"", {L"a\\b c"}},     // 2 backslashes + quote: one backslash, grouping
      {L"a\\\\\\\"b", {L"a\\\"b"}},       // 3 backslashes + quote: backslash and quote
      {L"\"a\"\"b\" c", {L"a\"b", L"c"}},  // "" inside quotes is a literal quote
      {L"\"open end", {L"open end"}},
      {L"trailing\\", {L"trailing\\"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::SplitCommandLine(c.line), c.expected);
  }
}
