// The archive file as the ZIP reader sees it: read ahead in large blocks.
#pragma once

#include <wx/file.h>
#include <wx/stream.h>

#include <cstddef>
#include <memory>
#include <string>

// The ZIP reader asks its source for the few bytes of each header and for 16 KiB at a time
// for compressed data; served from a block read ahead, the archive costs one read call per
// block instead of one per request. Reads as large as a block go to the file directly.
class ArchiveStream : public wxInputStream {
 public:
  explicit ArchiveStream(const std::wstring& path);

  bool IsOk() const override;
  bool IsSeekable() const override { return true; }
  wxFileOffset GetLength() const override { return file_.Length(); }
  // The open file, for comparing it with files about to be written.
  const wxFile& File() const { return file_; }

 protected:
  size_t OnSysRead(void* buffer, size_t size) override;
  wxFileOffset OnSysSeek(wxFileOffset position, wxSeekMode mode) override;
  wxFileOffset OnSysTell() const override;

 private:
  static constexpr std::size_t kBlockSize = 64 * 1024;

  // Reads from the file, keeping a read error apart from the end of the file.
  size_t ReadFile(void* buffer, size_t size);

  wxFile file_;
  std::unique_ptr<char[]> block_;
  std::size_t start_ = 0;  // the first byte of the block not yet handed out
  std::size_t end_ = 0;    // the end of the valid bytes in the block
  wxFileOffset position_ = 0;  // where the file stands: the end of the block
};
