#include "platform/file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "platform/codepage.h"

namespace platform {
namespace {

constexpr mode_t kPermissionBits = 0777;

// The umask without changing it (changing it would race with other threads).
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
  }
  return 022;
}

mode_t Permitted(std::uint32_t mode) {
  return static_cast<mode_t>(mode) & kPermissionBits & ~CurrentUmask();
}

}  // namespace

WritableFile::~WritableFile() { Close(); }

int WritableFile::Create(const std::wstring& path, std::optional<std::uint32_t> mode) {
  Close();
  path_.clear();
  const std::string narrow = WideToAnsi(path);
  if (narrow.empty()) return ENOENT;
  constexpr int kFlags = O_WRONLY | O_CLOEXEC | O_NOFOLLOW;
  // A new file gets its bits from the system, which limits them by the umask itself:
  // unpacking thousands of files then asks for the umask not once.
  const mode_t bits = mode ? static_cast<mode_t>(*mode) & kPermissionBits : 0666;
  fd_.Reset(open(narrow.c_str(), kFlags | O_CREAT | O_EXCL, bits));
  if (!fd_.IsOpen() && errno == EEXIST) {
    fd_.Reset(open(narrow.c_str(), kFlags | O_TRUNC));
    // A file that was there keeps its old bits unless they are set here; as before, one
    // that may be written but not changed keeps them.
    if (fd_.IsOpen() && mode) (void)fchmod(fd_.Get(), Permitted(*mode));
  }
  if (!fd_.IsOpen()) return errno;
  path_ = narrow;
  return 0;
}

int WritableFile::Write(const void* data, std::size_t size) {
  if (!fd_.IsOpen()) return EBADF;
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(fd_.Get(), bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

int WritableFile::Close() { return fd_.Close(); }

void WritableFile::Discard() {
  Close();
  if (!path_.empty()) unlink(path_.c_str());
  path_.clear();
}

bool CreateFolders(const std::wstring& path, std::optional<std::uint32_t> mode) {
  const std::string narrow = WideToAnsi(path);
  if (narrow.empty()) return false;
  std::error_code error;
  std::filesystem::create_directories(narrow, error);
  struct stat info {};
  if (stat(narrow.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  if (mode) chmod(narrow.c_str(), Permitted(*mode) | S_IRWXU);
  return true;
}

int CreatePrivateFolder(const std::wstring& path) {
  const std::string narrow = WideToAnsi(path);
  if (narrow.empty()) return ENOENT;
  return mkdir(narrow.c_str(), S_IRWXU) == 0 ? 0 : errno;
}

}  // namespace platform
