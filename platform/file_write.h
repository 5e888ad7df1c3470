// Writing files and folders (the stand-in for CreateFileW with CREATE_ALWAYS, WriteFile,
// DeleteFileW and CreateDirectoryW).
//
// Permission bits that come with a file (from an archive) are applied the way a Linux
// user expects of an unpacked file: read, write and execute bits only, never set-uid,
// set-gid or sticky, and limited by the process's umask.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform {

// A file opened for writing; closed when the object goes.
class WritableFile {
 public:
  WritableFile();
  ~WritableFile();
  WritableFile(const WritableFile&) = delete;
  WritableFile& operator=(const WritableFile&) = delete;

  // Creates the file, or empties an existing one, with the permission bits of an archive
  // entry when given; 0 or a system error number.
  int Create(const std::wstring& path, std::optional<std::uint32_t> mode = std::nullopt);
  // Writes all bytes; 0 or a system error number.
  int Write(const void* data, std::size_t size);
  bool IsOpen() const;
  // Closes the file; 0 or a system error number (a write the system had only buffered can
  // fail here).
  int Close();
  // Closes and removes the file: what a failed writer leaves must not pass for a whole
  // file.
  void Discard();

 private:
  struct Native;
  std::unique_ptr<Native> native_;
};

// Creates the folder with every missing parent; with permission bits, applies them to
// the folder itself (its owner always keeps the right to fill and remove it). False when
// the folder is not there afterwards.
bool CreateFolders(const std::wstring& path, std::optional<std::uint32_t> mode);

// Creates one folder (its parent must exist) that only its owner may enter, from the
// first moment on: other users never get a chance to place or swap anything in it.
// 0 or a system error number (on Linux EEXIST when something is there already).
int CreatePrivateFolder(const std::wstring& path);

}  // namespace platform
