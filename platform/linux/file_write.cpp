#include "platform/file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "platform/codepage.h"
#include "platform/linux/unique_fd.h"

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

struct WritableFile::Native {
  UniqueFd fd;
  std::string path;
};

WritableFile::WritableFile() : native_(std::make_unique<Native>()) {}

WritableFile::~WritableFile() { Close(); }

bool WritableFile::IsOpen() const { return native_->fd.IsOpen(); }

int WritableFile::Create(const std::wstring& path, std::optional<std::uint32_t> mode) {
  Close();
  native_->path.clear();
  const std::string narrow = WideToAnsi(path);
  if (narrow.empty()) return ENOENT;
  constexpr int kFlags = O_WRONLY | O_CLOEXEC | O_NOFOLLOW;
  // A new file gets its bits from the system, which limits them by the umask itself:
  // unpacking thousands of files then asks for the umask not once.
  const mode_t bits = mode ? static_cast<mode_t>(*mode) & kPermissionBits : 0666;
  native_->fd.Reset(open(narrow.c_str(), kFlags | O_CREAT | O_EXCL, bits));
  if (!native_->fd.IsOpen() && errno == EEXIST) {
    native_->fd.Reset(open(narrow.c_str(), kFlags | O_TRUNC));
    // A file that was there keeps its old bits unless they are set here; as before, one
    // that may be written but not changed keeps them.
    if (native_->fd.IsOpen() && mode) (void)fchmod(native_->fd.Get(), Permitted(*mode));
  }
  if (!native_->fd.IsOpen()) return errno;
  native_->path = narrow;
  return 0;
}

int WritableFile::Write(const void* data, std::size_t size) {
  if (!native_->fd.IsOpen()) return EBADF;
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(native_->fd.Get(), bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

int WritableFile::Close() { return native_->fd.Close(); }

void WritableFile::Discard() {
  Close();
  if (!native_->path.empty()) unlink(native_->path.c_str());
  native_->path.clear();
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
