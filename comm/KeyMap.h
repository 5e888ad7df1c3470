// Sealing of the policy exchange's bodies: space padding to whole blocks, AES-256-ECB,
// Base64. The key is derived from the key pieces on every call and dropped right after.
#pragma once

#include <map>
#include <string>
#include <vector>

class KeyMap {
 public:
  // The 64 key pieces under the indices 0 to 63 (build setting ZENTRIVO_KEY_PIECES).
  static std::map<int, unsigned char> _InitKeyMap();

  // The 32-byte key: the even-indexed pieces, three rounds of mixing and substitution.
  std::vector<unsigned char> MakeKey() const;

  // Text in, Base64 of the ciphertext out; the ciphertext is as long as the padded text.
  std::string Encrypt(const std::string& text) const;
  // Sealed text in, every decrypted byte out (padding included); empty when the
  // decoded length is zero or not a whole number of blocks.
  std::string Decrypt(const std::string& sealed) const;

  std::map<int, unsigned char> keyTable;
  int blockSize = 16;
};
