/*
 * Converts between bytes and standard Base64 text. Encoding packs each 3 bytes into a 24-bit group
 * and reads it out as four 6-bit indices into kAlphabet. Decoding reverses this through SextetOf,
 * gathering sextets until four of them make three bytes.
 */
#include "comm/Base64.h"

#include <cstdint>

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The inverse of kAlphabet: the character's index there, or -1 for anything else, '=' included.
int SextetOf(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::string Base64Encode(const std::vector<unsigned char>& bytes) {
  std::string text;
  // Every started 3-byte group becomes 4 characters, so this is the exact output size. For
  // example, 4 bytes give (4+2)/3*4 = 8.
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    text += kAlphabet[(group >> 18) & 63];
    text += kAlphabet[(group >> 12) & 63];
    text += kAlphabet[(group >> 6) & 63];
    text += kAlphabet[group & 63];
  }
  const std::size_t left = bytes.size() - i;
  if (left == 0) return text;
  // A tail of 1 or 2 bytes is left-aligned in the group. For example, the single byte 0x4D gives
  // sextets 19 and 16, that is "TQ", followed by "==".
  std::uint32_t group = static_cast<std::uint32_t>(bytes[i]) << 16;
  if (left == 2) group |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
  text += kAlphabet[(group >> 18) & 63];
  text += kAlphabet[(group >> 12) & 63];
  text += left == 2 ? kAlphabet[(group >> 6) & 63] : '=';
  text += '=';
  return text;
}

std::vector<unsigned char> Base64Decode(const std::string& text) {
  std::vector<unsigned char> bytes;
  bytes.reserve(text.size() / 4 * 3 + 2);
  std::uint32_t group = 0;
  int count = 0;
  for (const char c : text) {
    const int sextet = SextetOf(c);
    if (sextet < 0) break;  // "=" or a foreign character ends the text
    group = (group << 6) | static_cast<std::uint32_t>(sextet);
    if (++count == 4) {
      bytes.push_back(static_cast<unsigned char>(group >> 16));
      bytes.push_back(static_cast<unsigned char>(group >> 8));
      bytes.push_back(static_cast<unsigned char>(group));
      group = 0;
      count = 0;
    }
  }
  // Leftover sextets hold only part of a group. Two sextets are 12 bits, and their top 8 are one
  // byte (group >> 4). Three sextets are 18 bits, which give two bytes through >> 10 and >> 2.
  if (count == 2) {
    bytes.push_back(static_cast<unsigned char>(group >> 4));
  } else if (count == 3) {
    bytes.push_back(static_cast<unsigned char>(group >> 10));
    bytes.push_back(static_cast<unsigned char>(group >> 2));
  }
  return bytes;
}
