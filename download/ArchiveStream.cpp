#include "download/ArchiveStream.h"

#include <algorithm>
#include <cstring>

ArchiveStream::ArchiveStream(const std::wstring& path) : block_(new char[kBlockSize]) {
  // Not tried when missing, which the toolkit would log: the caller reports it in its own
  // words.
  if (wxFile::Exists(path)) file_.Open(path, wxFile::read);
  if (!file_.IsOpened()) m_lasterror = wxSTREAM_READ_ERROR;
}

bool ArchiveStream::IsOk() const { return file_.IsOpened() && wxInputStream::IsOk(); }

size_t ArchiveStream::ReadFile(void* buffer, size_t size) {
  const ssize_t got = file_.Read(buffer, size);
  if (got == wxInvalidOffset) {
    m_lasterror = wxSTREAM_READ_ERROR;
    return 0;
  }
  if (got == 0) m_lasterror = wxSTREAM_EOF;
  position_ += got;
  return static_cast<size_t>(got);
}

size_t ArchiveStream::OnSysRead(void* buffer, size_t size) {
  if (start_ == end_) {
    if (size >= kBlockSize) return ReadFile(buffer, size);
    start_ = 0;
    end_ = ReadFile(block_.get(), kBlockSize);
    if (end_ == 0) return 0;
  }
  const std::size_t count = std::min(size, end_ - start_);
  std::memcpy(buffer, block_.get() + start_, count);
  start_ += count;
  return count;
}

wxFileOffset ArchiveStream::OnSysSeek(wxFileOffset position, wxSeekMode mode) {
  // The file stands where the block ends; a position counted from here means the
  // position of the next byte handed out.
  if (mode == wxFromCurrent) position -= static_cast<wxFileOffset>(end_ - start_);
  start_ = end_ = 0;
  const wxFileOffset reached = file_.Seek(position, mode);
  if (reached != wxInvalidOffset) position_ = reached;  // a failed seek leaves the file where it was
  return reached;
}

wxFileOffset ArchiveStream::OnSysTell() const {
  // Kept here rather than asked of the system: the reader asks at every header.
  return position_ - static_cast<wxFileOffset>(end_ - start_);
}
