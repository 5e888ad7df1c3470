// bench_hash <file> <sha256 in hex>: the hash check; exits 0 when the digest matches.
#include <cstdio>
#include <string>
#include <vector>

#include "download/HashChecker.h"

int main(int argc, char** argv) {
  if (argc != 3 || std::string(argv[2]).size() != 64) {
    std::fprintf(stderr, "usage: bench_hash <file> <sha256 hex>\n");
    return 2;
  }
  std::vector<unsigned char> digest;
  const std::string hex = argv[2];
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    digest.push_back(static_cast<unsigned char>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  }
  const bool valid = HashChecker::ValidateHash(argv[1], digest.data(), 32);
  std::printf("%s\n", valid ? "valid" : "invalid");
  return valid ? 0 : 1;
}
