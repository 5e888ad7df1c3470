/*
 * Computes a file's SHA-256 with OpenSSL's digest interface and compares it with the expected
 * bytes. The file is read in 4096-byte pieces through a 1 MiB stream buffer. A failure at any
 * step, or an exception, gives false.
 */
#include "download/HashChecker.h"

#include <openssl/evp.h>

#include <algorithm>
#include <exception>
#include <fstream>
#include <memory>
#include <vector>

#include "app/Log.h"

namespace {

constexpr std::int32_t kDigestSize = 32;
constexpr std::size_t kReadSize = 4096;
// The stream reads ahead in large blocks so that the 4096-byte pieces cost no system call.
constexpr std::size_t kStreamBufferSize = 1 << 20;

struct DigestContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextFree>;

}  // namespace

bool HashChecker::ValidateHash(const char* filePath, const unsigned char* expected,
                               std::int32_t expectedLength) {
  if (filePath == nullptr || expected == nullptr || expectedLength != kDigestSize) return false;
  try {
    unsigned char digest[kDigestSize] = {};
    const DigestContext context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) return false;

    std::vector<char> streamBuffer(kStreamBufferSize);
    std::ifstream file;
    // The buffer is set before open, since a file buffer may ignore one given after I/O has begun;
    // streamBuffer is declared first, so it outlives file.
    file.rdbuf()->pubsetbuf(streamBuffer.data(), static_cast<std::streamsize>(streamBuffer.size()));
    file.open(filePath, std::ios::binary);
    if (!file.is_open()) return false;
    char piece[kReadSize];
    // The last read hits the end of the file with a short count, which is still hashed before
    // good() turns false.
    while (file.good()) {
      file.read(piece, sizeof piece);
      const auto count = static_cast<std::size_t>(file.gcount());
      if (count > 0 && EVP_DigestUpdate(context.get(), piece, count) != 1) return false;
    }
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return false;
    file.close();
    // Exactly 32 bytes are compared, the length checked on entry.
    return std::equal(digest, digest + kDigestSize, expected);
  } catch (const std::exception& e) {
    ZLOG("ValidateHash", "HashChecker", 4, "Unexpected std exception, what: ", e.what());
    return false;
  }
}
