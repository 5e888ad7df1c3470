/*
 * Checks Base64 and KeyMap sealing against fixed expectations: Base64 against the standard vectors
 * and its own stopping rules, and KeyMap's key and AES-256-ECB output against a reference server's
 * key and the openssl command line. Every KeyMap test starts from BuiltKeyMap, so each sees the
 * same key table and the same 16-byte block size. The helpers Bytes, Text and Hex only convert
 * between strings, byte vectors and lower-case hex, so results can be compared as text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comm/Base64.h"
#include "comm/KeyMap.h"
#include "tests/support/PolicyServer.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::RunProcess;

std::vector<unsigned char> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::string Text(const std::vector<unsigned char>& bytes) { return {bytes.begin(), bytes.end()}; }

// Two lower-case digits per byte, high nibble first: 0xab becomes "ab".
std::string Hex(const std::vector<unsigned char>& bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (const unsigned char b : bytes) {
    hex += kHex[b >> 4];
    hex += kHex[b & 15];
  }
  return hex;
}

// The table from _InitKeyMap and a 16-byte block, the AES block size.
KeyMap BuiltKeyMap() {
  KeyMap map;
  map.keyTable = KeyMap::_InitKeyMap();
  map.blockSize = 16;
  return map;
}

// What the openssl CLI makes of the already padded text under the key, as Base64.
std::string OpensslSeal(const std::string& keyHex, const std::string& padded) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "plain", padded);
  const testsupport::ProcessResult run =
      RunProcess({"openssl", "enc", "-aes-256-ecb", "-nopad", "-K", keyHex, "-in", dir / "plain",
                  "-out", dir / "cipher"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  // Encoded with the same Base64Encode so it compares directly with Encrypt's text result.
  return Base64Encode(Bytes(testsupport::ReadFile(dir / "cipher")));
}

TEST(Base64, EncodesTheStandardVectors) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},          {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
      {std::string("\xff\xfe\x00", 3), "//4A"},
  };
  // Each pair is checked both ways: encoding the plain text and decoding the encoded one.
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(Base64Encode(Bytes(plain)), encoded) << plain;
    EXPECT_EQ(Text(Base64Decode(encoded)), plain) << encoded;
  }
}

TEST(Base64, DecodingStopsSilentlyAtTheFirstForeignCharacter) {
  const std::pair<std::string, std::string> cases[] = {
      {"Zm9v\nYmFy", "foo"},      // a line break ends the text
      {"Zm9v=YmFy", "foo"},       // so does "=", wherever it stands
      {"Zm9vY", "foo"},           // a single leftover character yields nothing
      {"Zm9vYg", "foob"},         // two yield one byte, without padding too
      {"Zm9vYmE", "fooba"},       // three yield two
      {"Zm9v-_", "foo"},          // URL-safe letters are foreign here
      {" Zm9v", ""},
  };
  for (const auto& [encoded, plain] : cases) EXPECT_EQ(Text(Base64Decode(encoded)), plain) << encoded;
}

TEST(KeyMap, DerivesTheSameKeyAsTheReferenceServer) {
  EXPECT_EQ(Hex(BuiltKeyMap().MakeKey()), testsupport::PolicyServerKeyHex());
}

TEST(KeyMap, OnlyEvenPiecesTakePartInTheKey) {
  KeyMap map = BuiltKeyMap();
  const std::vector<unsigned char> key = map.MakeKey();
  // 32 bytes, the key length of AES-256.
  ASSERT_EQ(key.size(), 32u);
  for (auto& [index, piece] : map.keyTable) {
    // Only odd-indexed pieces change here; the key must stay the same, while one changed bit in
    // piece 0 must alter it.
    if (index % 2 == 1) piece = static_cast<unsigned char>(piece ^ 0x5A);
  }
  EXPECT_EQ(map.MakeKey(), key);
  map.keyTable[0] ^= 1;
  EXPECT_NE(map.MakeKey(), key);
}

TEST(KeyMap, SealsLikeTheOpensslCommandLine) {
  const KeyMap map = BuiltKeyMap();
  const std::string keyHex = testsupport::PolicyServerKeyHex();
  struct Case {
    std::string text;
    std::size_t sealedLength;
    std::string ending;
  };
  const Case cases[] = {
      {"0123456789abcdef", 24, "=="},                 // one block, no padding
      {"0123456789abcdef!", 44, "="},                 // 15 spaces of padding
      {R"({"LAUNCHERVER":"1.0.0","MSG":"LauncherReq","OS":"n/a","ZENOS":"win"})" "\n", 108, ""},
  };
  for (const Case& c : cases) {
    std::string padded = c.text;
    // Pads with spaces up to the next multiple of 16: 17 bytes become (17 + 15) / 16 * 16 = 32,
    // whose Base64 form has 44 characters.
    padded.resize((padded.size() + 15) / 16 * 16, ' ');
    const std::string sealed = map.Encrypt(c.text);
    EXPECT_EQ(sealed, OpensslSeal(keyHex, padded)) << c.text;
    EXPECT_EQ(sealed.size(), c.sealedLength);
    EXPECT_EQ(sealed.substr(sealed.size() - c.ending.size()), c.ending);
    EXPECT_EQ(map.Decrypt(sealed), padded) << "padding stays on the decrypted text";
  }
}

TEST(KeyMap, EmptyAndPartialBodiesDecryptToNothing) {
  const KeyMap map = BuiltKeyMap();
  EXPECT_EQ(map.Encrypt(""), "");
  EXPECT_EQ(map.Decrypt(""), "");
  // 20 bytes are not a whole number of 16-byte blocks, so nothing is decrypted.
  EXPECT_EQ(map.Decrypt(Base64Encode(std::vector<unsigned char>(20, 7))), "");
  EXPECT_EQ(map.Decrypt("not base64 at all"), "");
}

TEST(KeyMap, WithoutKeyPiecesTheCipherIsNeverKeyed) {
  KeyMap map;  // empty table: no key can be formed
  // "abc" pads to one 16-byte block, so exactly one block of output is expected.
  EXPECT_EQ(map.Encrypt("abc"), Base64Encode(std::vector<unsigned char>(16, 0)));
}

}  // namespace
