/*
 * Unpacks one entry's data from the shared archive stream into a file. Unpack refuses what it
 * cannot handle and moves the stream to the data, then hands stored entries to Copy and deflated
 * ones to Inflate. Both draw bytes through Read, which counts down the entry's compressed bytes so
 * nothing past the entry is taken, and both keep a running CRC-32 that is compared with the
 * declared one at the end. The buffers belong to the object, so calls to Unpack must not overlap.
 */
#include "download/EntryInflater.h"

#include <wx/zipstrm.h>
#include <zlib.h>

#include <algorithm>

namespace {

// A raw deflate stream (ZIP entries carry no zlib header), ended when the object goes.
class InflateStream {
 public:
  // Negative window bits select raw deflate; ok_ records success so that the destructor ends only
  // a stream that was initialised.
  InflateStream() { ok_ = inflateInit2(&stream_, -MAX_WBITS) == Z_OK; }
  ~InflateStream() {
    if (ok_) inflateEnd(&stream_);
  }
  InflateStream(const InflateStream&) = delete;
  InflateStream& operator=(const InflateStream&) = delete;

  bool IsOk() const { return ok_; }
  z_stream& Get() { return stream_; }

 private:
  // Zero-initialised: null allocator fields make zlib use its defaults, and avail_in of 0 makes
  // the first loop pass fetch input.
  z_stream stream_{};
  bool ok_ = false;
};

EntryInflater::Result Damaged() { return {EntryInflater::Outcome::kDamaged, 0}; }

}  // namespace

EntryInflater::EntryInflater(wxInputStream& archive)
    : archive_(archive), input_(new unsigned char[kInputSize]), output_(new unsigned char[kOutputSize]) {}

EntryInflater::Result EntryInflater::Unpack(const Entry& entry, platform::WritableFile& file) {
  // Encrypted entries and negative sizes count as damaged before anything is read.
  if (entry.encrypted || entry.compressedSize < 0 || entry.size < 0) return Damaged();
  if (entry.method != wxZIP_METHOD_STORE && entry.method != wxZIP_METHOD_DEFLATE) return Damaged();
  // The reader has usually just read the entry's header and stands at its data already;
  // a seek would throw away what it read ahead.
  if (archive_.TellI() != entry.dataStart && archive_.SeekI(entry.dataStart) == wxInvalidOffset) {
    return Damaged();
  }
  return entry.method == wxZIP_METHOD_STORE ? Copy(entry, file) : Inflate(entry, file);
}

EntryInflater::Result EntryInflater::Copy(const Entry& entry, platform::WritableFile& file) {
  // Stored bytes are copied unchanged, so both sizes must agree.
  if (entry.compressedSize != entry.size) return Damaged();
  wxFileOffset remaining = entry.size;
  uLong crc = crc32(0, Z_NULL, 0);
  while (remaining > 0) {
    const std::size_t count = Read(output_.get(), kOutputSize, remaining);
    // 0 here means the archive ended or failed before the declared size was read.
    if (count == 0) return Damaged();
    crc = crc32_z(crc, output_.get(), count);
    if (const int error = file.Write(output_.get(), count); error != 0) return {Outcome::kWriteFailed, error};
  }
  return crc == entry.crc ? Result{} : Damaged();
}

EntryInflater::Result EntryInflater::Inflate(const Entry& entry, platform::WritableFile& file) {
  InflateStream inflater;
  if (!inflater.IsOk()) return Damaged();
  z_stream& stream = inflater.Get();
  wxFileOffset remaining = entry.compressedSize;
  wxFileOffset allowed = entry.size;  // what the entry may still produce
  uLong crc = crc32(0, Z_NULL, 0);
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    if (stream.avail_in == 0) {
      // The compressed bytes ran out before the deflate stream ended.
      const std::size_t count = Read(input_.get(), kInputSize, remaining);
      if (count == 0) return Damaged();
      stream.next_in = input_.get();
      stream.avail_in = static_cast<uInt>(count);
    }
    stream.next_out = output_.get();
    stream.avail_out = static_cast<uInt>(kOutputSize);
    status = inflate(&stream, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) return Damaged();
    const std::size_t produced = kOutputSize - stream.avail_out;
    // Checked before writing: an entry that inflates past its declared size stops here.
    if (static_cast<wxFileOffset>(produced) > allowed) return Damaged();
    allowed -= static_cast<wxFileOffset>(produced);
    // A call that only consumed input produced nothing to check or write.
    if (produced == 0) continue;
    crc = crc32_z(crc, output_.get(), produced);
    if (const int error = file.Write(output_.get(), produced); error != 0) return {Outcome::kWriteFailed, error};
  }
  // allowed must reach exactly 0: for example, a declared size of 100 that inflates to 90 leaves
  // 10 and is damaged.
  return allowed == 0 && crc == entry.crc ? Result{} : Damaged();
}

std::size_t EntryInflater::Read(unsigned char* into, std::size_t capacity, wxFileOffset& remaining) {
  const std::size_t wanted =
      static_cast<std::size_t>(std::min(remaining, static_cast<wxFileOffset>(capacity)));
  // When nothing remains, the stream is not touched; callers treat the 0 as a cut entry.
  if (wanted == 0) return 0;
  // LastRead gives the bytes actually read, which may be fewer than wanted.
  const std::size_t count = archive_.Read(into, wanted).LastRead();
  remaining -= static_cast<wxFileOffset>(count);
  return count;
}
