// The file a CRL URL names beside the launcher: whatever the certificate says, the file
// lies directly in the launcher's folder, and URL and path each stay one argument of the
// download program.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/codepage.h"
#include "tls/CrlFilePath.h"

namespace {

// The wide form goes to CrlFilePath; the narrow form is what the returned path is checked against.
const std::wstring kFolder = L"/opt/Orvanta Zentrivo/launcher";
const std::string kNarrowFolder = "/opt/Orvanta Zentrivo/launcher";

void Check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
  }
}

// Control bytes below 0x20, DEL and the double quote break an argument. The space is not included,
// since the folder itself contains one.
bool HasArgumentBreaker(const std::string& text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || byte == '"') return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::InitProcessLocale();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string url(reinterpret_cast<const char*>(data), size);
  const std::string path = CrlFilePath(url, kFolder);
  // An empty result means the URL was refused, so there is nothing more to check.
  if (path.empty()) return 0;

  // The trailing slash is compared too, so a sibling such as "/opt/Orvanta Zentrivo/launcherX/a"
  // fails.
  Check(path.compare(0, kNarrowFolder.size() + 1, kNarrowFolder + "/") == 0, "path outside the folder");
  const std::string name = path.substr(kNarrowFolder.size() + 1);
  Check(!name.empty() && name != "." && name != "..", "names the folder or its parent");
  Check(name.find_first_of("/\\") == std::string::npos, "name with a separator");
  Check(name.find('\0') == std::string::npos, "name with a zero byte");
  Check(!HasArgumentBreaker(path), "path that splits the argument");
  // Spaces are allowed in the path but not in the URL.
  Check(!HasArgumentBreaker(url) && url.find(' ') == std::string::npos, "URL that splits the argument");
  const std::size_t slash = url.rfind('/');
  Check(url.substr(slash == std::string::npos ? 0 : slash + 1) == name, "not the URL's last segment");
  return 0;
}
