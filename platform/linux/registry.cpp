// The registry as a file-backed store under $ZENTRIVO_REGISTRY_ROOT (default
// /var/lib/orvanta-zentrivo/registry). A key is the folder made of its backslash-separated
// components ("SOFTWARE\Orvanta Zentrivo" is <root>/SOFTWARE/Orvanta Zentrivo). A DWORD
// value is a file named after the value that holds the number as decimal text. Only root
// may open a key for writing, as only administrators may write HKLM. A write replaces the
// file atomically (temporary file, then rename).
#include "platform/registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/codepage.h"
#include "platform/linux/unique_fd.h"

namespace platform {
namespace {

// The folder that stands for HKEY_LOCAL_MACHINE.
std::string RegistryRoot() {
  const char* redirect = std::getenv("ZENTRIVO_REGISTRY_ROOT");
  return redirect != nullptr && *redirect != '\0' ? redirect : "/var/lib/orvanta-zentrivo/registry";
}

// A key component or value name must stay inside its folder.
bool IsPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

bool ToKeyFolder(const std::wstring& subKey, std::string& folder) {
  folder = RegistryRoot();
  std::size_t start = 0;
  while (start <= subKey.size()) {
    std::size_t end = subKey.find(L'\\', start);
    if (end == std::wstring::npos) end = subKey.size();
    const std::string component = WideToAnsi(subKey.substr(start, end - start));
    if (!IsPlainName(component)) return false;
    folder += "/" + component;
    start = end + 1;
  }
  return true;
}

bool ParseDword(const std::string& text, std::uint32_t& value) {
  std::string_view digits(text);
  while (!digits.empty() && (digits.back() == '\n' || digits.back() == ' ')) {
    digits.remove_suffix(1);
  }
  if (digits.empty() || digits.size() > 10) return false;
  std::uint64_t number = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (number > 0xFFFFFFFFu) return false;
  value = static_cast<std::uint32_t>(number);
  return true;
}

int WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace

struct RegistryKey::Native {
  std::string folder;
  RegistryAccess access = RegistryAccess::Read;
};

RegistryKey::RegistryKey() = default;

RegistryKey::~RegistryKey() = default;

void RegistryKey::Close() { native_.reset(); }

int RegistryKey::Open(const std::wstring& subKey, RegistryAccess access) {
  Close();
  std::string folder;
  if (!ToKeyFolder(subKey, folder)) return EINVAL;
  struct stat status {};
  if (stat(folder.c_str(), &status) != 0) return errno;
  if (!S_ISDIR(status.st_mode)) return ENOTDIR;
  if (access == RegistryAccess::AllAccess && geteuid() != 0) return EACCES;
  native_ = std::make_unique<Native>(Native{folder, access});
  return 0;
}

int RegistryKey::GetDword(const std::wstring& valueName, std::uint32_t& value) const {
  if (!IsOpen()) return EBADF;
  const std::string name = WideToAnsi(valueName);
  if (!IsPlainName(name)) return EINVAL;
  const UniqueFd file(open((native_->folder + "/" + name).c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.IsOpen()) return errno;
  char buffer[32];
  const ssize_t n = read(file.Get(), buffer, sizeof buffer);
  if (n < 0) return errno;
  if (!ParseDword(std::string(buffer, static_cast<std::size_t>(n)), value)) return EINVAL;
  return 0;
}

int RegistryKey::SetDword(const std::wstring& valueName, std::uint32_t value) const {
  if (!IsOpen()) return EBADF;
  if (native_->access != RegistryAccess::AllAccess) return EACCES;
  const std::string name = WideToAnsi(valueName);
  if (!IsPlainName(name)) return EINVAL;
  const std::string target = native_->folder + "/" + name;
  std::string temporary = native_->folder + "/." + name + ".XXXXXX";
  UniqueFd file(mkostemp(temporary.data(), O_CLOEXEC));
  if (!file.IsOpen()) return errno;
  int error = WriteAll(file.Get(), std::to_string(value) + "\n");
  if (error == 0 && fchmod(file.Get(), 0644) != 0) error = errno;
  if (error == 0 && fsync(file.Get()) != 0) error = errno;
  if (const int closeError = file.Close(); error == 0) error = closeError;
  if (error == 0 && rename(temporary.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) unlink(temporary.c_str());
  return error;
}

}  // namespace platform
