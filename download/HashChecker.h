// Proves a downloaded file against the SHA-256 digest the policy server announced.
#pragma once

#include <cstdint>

class HashChecker {
 public:
  // True exactly when the file's SHA-256 digest equals the expected 32 bytes. A null
  // argument or a length other than 32 is refused without reading the file.
  static bool ValidateHash(const char* filePath, const unsigned char* expected,
                           std::int32_t expectedLength);
};
