// The server-address file: the address taken from it is either the built-in one or
// exactly the file's first 511 bytes up to a zero byte, and then only an approved text.
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "comm/COMM.h"
#include "comm/PolicyAddress.h"

namespace {

// Scratch folder made by mkdtemp in LLVMFuzzerInitialize and deleted at exit by RemoveFolder; the
// address file is written below it for every input.
std::string folder;  // scratch common application-data folder
std::string addressFile;

void Check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
  }
}

// Gives the lowercase hex form of the SHA-256 digest, two characters per byte, so 32 digest bytes
// become 64 characters, the form the approved digests are compared in.
std::string Sha256Hex(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
  std::string hex;
  char pair[3];
  for (unsigned int i = 0; i < length; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    hex += pair;
  }
  return hex;
}

void RemoveFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  std::string pattern = std::string(base) + "/zentrivo-address-fuzz.XXXXXX";
  // mkdtemp rewrites the XXXXXX in place inside pattern's buffer, so afterwards pattern holds the
  // created folder's real name.
  Check(mkdtemp(pattern.data()) != nullptr, "no scratch folder");
  folder = pattern;
  std::atexit(RemoveFolder);
  std::filesystem::create_directories(folder + "/Orvanta/Orvanta Zentrivo");
  addressFile = folder + "/Orvanta/Orvanta Zentrivo/ServerAddress";
  // The overwrite flag 1 replaces any inherited XDG_CONFIG_DIRS, so only the scratch folder is
  // named there.
  setenv("XDG_CONFIG_DIRS", folder.c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Mode "wb" truncates, so each input fully replaces the last one, and an empty input leaves an
  // empty file.
  std::FILE* file = std::fopen(addressFile.c_str(), "wb");
  Check(file != nullptr, "cannot write the address file");
  std::fwrite(data, 1, size, file);
  std::fclose(file);

  // Static: one COMM is made on the first input and reused for all later ones; the deleter calls
  // Release instead of delete.
  static const std::unique_ptr<COMM, void (*)(COMM*)> comm(new COMM, [](COMM* c) { c->Release(); });
  const std::string address = comm->GetServerAddressFromFile();

  // The expected address is rebuilt here on its own: at most 511 bytes, cut at the first zero
  // byte. For example, "ab\0cd" gives "ab", and 600 bytes without a zero give the first 511.
  std::string candidate(reinterpret_cast<const char*>(data), size < 511 ? size : 511);
  candidate.resize(candidate.find('\0') == std::string::npos ? candidate.size() : candidate.find('\0'));
  const std::string digest = Sha256Hex(candidate);
  // An empty candidate is never approved, whatever its digest.
  const bool approved = !candidate.empty() && (digest == policyaddress::kApprovedDigest1 ||
                                               digest == policyaddress::kApprovedDigest2);
  Check(address == (approved ? candidate : std::string(policyaddress::kBuiltInUrl)),
        "not the approved text or the built-in address");
  return 0;
}
