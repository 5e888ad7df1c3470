// Files and folders through CreateFileW, WriteFile, DeleteFileW and CreateDirectoryW.
// Permission bits of archive entries mean nothing to Windows and are not applied; a
// private folder gets a protected access list that grants the user alone.
#include "platform/file_write.h"

#include <windows.h>

#include "platform/win32/user_only_security.h"

namespace platform {
namespace {

// False both for a missing path and for a path that names a file.
bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

// The path is kept only so that Discard can delete what Create made.
struct WritableFile::Native {
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::wstring path;
};

WritableFile::WritableFile() : native_(std::make_unique<Native>()) {}

WritableFile::~WritableFile() { Close(); }

bool WritableFile::IsOpen() const { return native_->handle != INVALID_HANDLE_VALUE; }

// The permission argument is ignored. The path is cleared first, so after a failed create Discard
// deletes nothing. A share mode of 0 keeps others from opening the file while it is written.
int WritableFile::Create(const std::wstring& path, std::optional<std::uint32_t>) {
  Close();
  native_->path.clear();
  native_->handle = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  if (native_->handle == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
  native_->path = path;
  return 0;
}

int WritableFile::Write(const void* data, std::size_t size) {
  if (!IsOpen()) return ERROR_INVALID_HANDLE;
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    // Each call writes at most 0x40000000 bytes so that the count fits a DWORD; 3 GiB takes three
    // calls. A write of zero bytes is a fault, since it would otherwise loop for ever.
    const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(native_->handle, bytes, chunk, &written, nullptr)) return static_cast<int>(GetLastError());
    if (written == 0) return ERROR_WRITE_FAULT;
    bytes += written;
    size -= written;
  }
  return 0;
}

// Calling it twice is harmless. The handle is marked closed even when CloseHandle fails.
int WritableFile::Close() {
  if (!IsOpen()) return 0;
  const BOOL closed = CloseHandle(native_->handle);
  native_->handle = INVALID_HANDLE_VALUE;
  return closed ? 0 : static_cast<int>(GetLastError());
}

void WritableFile::Discard() {
  Close();
  // The file is closed first: it was opened without sharing, so deleting it while open would fail.
  if (!native_->path.empty()) DeleteFileW(native_->path.c_str());
  native_->path.clear();
}

// Success is judged by IsFolder and not by CreateDirectoryW, so a folder that already exists also
// counts. For "C:\a\b" the call recurses to "C:\a", skips its parent "C:", then creates "C:\a" and
// "C:\a\b".
bool CreateFolders(const std::wstring& path, std::optional<std::uint32_t>) {
  if (path.empty()) return false;
  if (IsFolder(path)) return true;
  // Parents first; a drive root ("C:\") or a server share is there or not.
  const std::size_t separator = path.find_last_of(L"\\/");
  if (separator != std::wstring::npos && separator > 0) {
    const std::wstring parent = path.substr(0, separator);
    if (!(parent.size() == 2 && parent[1] == L':')) CreateFolders(parent, std::nullopt);
  }
  CreateDirectoryW(path.c_str(), nullptr);
  return IsFolder(path);
}

int CreatePrivateFolder(const std::wstring& path) {
  const win32::SecurityDescriptor descriptor = win32::UserOnlySecurity(true);
  // When no descriptor could be built, the error comes from the last system call.
  if (!descriptor) return static_cast<int>(GetLastError());
  SECURITY_ATTRIBUTES attributes{};
  attributes.nLength = sizeof attributes;
  attributes.lpSecurityDescriptor = descriptor.get();
  attributes.bInheritHandle = FALSE;
  // Unlike CreateFolders, this fails on a folder that already exists, and no parents are made.
  if (!CreateDirectoryW(path.c_str(), &attributes)) return static_cast<int>(GetLastError());
  return 0;
}

}  // namespace platform
