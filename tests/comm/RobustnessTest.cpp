// Random and truncated input for the parts that read what the network or a file hands
// them: a fixed seed and a fixed number of rounds, so a failure can be replayed.
#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>
#include <vector>

#include "comm/Base64.h"
#include "comm/COMM.h"
#include "comm/RESP.h"
#include "comm/UrlParts.h"

namespace {

// Lifts the protected _ExtractBodyFromResponse into public view; the tests call it on the class,
// without an instance.
class TestCOMM : public COMM {
 public:
  using COMM::_ExtractBodyFromResponse;
};

// All randomness in a test comes from this one engine, so a given seed draws the same inputs on
// every run and a failing round can be replayed by its number.
class Generator {
 public:
  explicit Generator(unsigned seed) : engine_(seed) {}

  // Uniform in [0, n-1]; n must be at least 1, since 0 would wrap n - 1 to the largest size_t.
  // Every caller here passes a positive count.
  std::size_t Below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(engine_); }

  // Text built from the given fragments and random bytes.
  std::string Text(const std::vector<std::string>& fragments, std::size_t maxParts) {
    std::string text;
    // From 0 to maxParts parts inclusive, so the empty text is one of the cases.
    const std::size_t parts = Below(maxParts + 1);
    for (std::size_t i = 0; i < parts; ++i) {
      // About one part in four is a single byte of any value, NUL and high bytes included, mixed
      // among the meaningful fragments.
      if (Below(4) == 0) {
        text += static_cast<char>(Below(256));
      } else {
        text += fragments[Below(fragments.size())];
      }
    }
    return text;
  }

  // A prefix, or the text with one byte changed.
  std::string Damage(std::string text) {
    // Returning here keeps Below from being called with 0.
    if (text.empty()) return text;
    // Half the time a prefix of length 0 to size-1, always strictly shorter: for 10 bytes, 0 to 9
    // of them survive.
    if (Below(2) == 0) return text.substr(0, Below(text.size()));
    // Otherwise one byte is overwritten with a random value, which may equal the old one and leave
    // the text intact.
    text[Below(text.size())] = static_cast<char>(Below(256));
    return text;
  }

 private:
  std::mt19937 engine_;
};

// The response test runs only a quarter of these, 5000 rounds.
constexpr int kRounds = 20000;

TEST(Robustness, ChunkedDecoderSurvivesAnyReply) {
  Generator random(1);
  const std::vector<std::string> fragments = {"\r\n", "\r\n\r\n", "0", "4", "a", "F", "ffffffff", "-",
                                              ";", "chunked", "Wiki", "Transfer-Encoding: ", " "};
  const std::string valid = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nWiki\r\n5\r\npedia\r\n0\r\n\r\n";
  for (int i = 0; i < kRounds; ++i) {
    // Even rounds give a minimal chunked header followed by random chunk material, including
    // "ffffffff" and "-" for huge and negative sizes; odd rounds give a cut or altered copy of a
    // valid reply.
    std::string reply = i % 2 == 0 ? "H\r\nTransfer-Encoding: chunked\r\n\r\n" + random.Text(fragments, 40)
                                   : random.Damage(valid);
    std::string body;
    TestCOMM::_ExtractBodyFromResponse(reply, body);
    // The body can only be taken from the reply's own bytes, so it can never be longer; the round
    // number is printed so the case can be replayed.
    ASSERT_LE(body.size(), reply.size()) << i;
  }
}

TEST(Robustness, Base64DecodeSurvivesAnyTextAndRoundTrips) {
  Generator random(2);
  const std::vector<std::string> fragments = {"A", "z", "0", "+", "/", "=", "==", "\n", " ", "-", "QUJD"};
  for (int i = 0; i < kRounds; ++i) {
    const std::string text = random.Text(fragments, 64);
    // Four characters give at most three bytes; the integer division floors, so the +1 covers a
    // partial group: 7 characters allow 5 + 1 = 6 bytes.
    ASSERT_LE(Base64Decode(text).size(), text.size() * 3 / 4 + 1);
    // 0 to 47 bytes, so lengths of every remainder modulo 3 take part in the round trip.
    std::vector<unsigned char> bytes(random.Below(48));
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(random.Below(256));
    ASSERT_EQ(Base64Decode(Base64Encode(bytes)), bytes) << i;
  }
}

TEST(Robustness, ResponseParsingSurvivesAnyText) {
  Generator random(3);
  const std::vector<std::string> fragments = {"{", "}", "[", "]", "\"", ":", ",", "\"MSG\"", "\"LauncherResp\"",
                                              "\"URL\"", "null", "5", "-1e999", "true", "/*", "*/", "//", "\\u00", " "};
  const std::string valid = R"({"MSG":"LauncherResp","OS":"x","ZENVER":"1","URL":"u","HASH":"h"})";
  for (int i = 0; i < kRounds / 4; ++i) {
    RESP response;
    // The result is ignored: a round passes if Parse returns at all.
    response.Parse(i % 2 == 0 ? random.Text(fragments, 60) : random.Damage(valid));
  }
  RESP response;
  EXPECT_FALSE(response.Parse(std::string(100000, '[')));  // deep nesting is refused, not recursed
  EXPECT_FALSE(response.Parse(std::string(100000, '{')));
}

// The hand-written split must accept and split exactly as the pattern does.
TEST(Robustness, UrlSplitAgreesWithThePattern) {
  const std::regex pattern("([^:]+)://([^/:]+):?([0-9]+)?/(.+)");
  Generator random(4);
  const std::vector<std::string> fragments = {"h", "s", ":", "/", "//", "://", "1", "80", ".", "?",
                                              "\n", "\r", " ", std::string(1, '\0'), "https://"};
  for (int i = 0; i < kRounds; ++i) {
    const std::string url = random.Text(fragments, 12);
    std::smatch match;
    const bool expected = std::regex_match(url, match, pattern);
    UrlParts parts;
    // PrintToString shows control characters and NUL in escaped form, so the failing URL can be
    // read in the output.
    ASSERT_EQ(parts.ParseUrl(url), expected) << testing::PrintToString(url);
    if (!expected) continue;
    EXPECT_EQ(parts.scheme, match[1].str()) << testing::PrintToString(url);
    EXPECT_EQ(parts.host, match[2].str()) << testing::PrintToString(url);
    // An unmatched optional group gives an empty str(), so ParseUrl must leave port empty when no
    // digits are given.
    EXPECT_EQ(parts.port, match[3].str()) << testing::PrintToString(url);
    EXPECT_EQ(parts.path, match[4].str()) << testing::PrintToString(url);
  }
  UrlParts parts;
  EXPECT_TRUE(parts.ParseUrl("https://h/" + std::string(1 << 20, 'p')));  // no deep recursion
}

}  // namespace
