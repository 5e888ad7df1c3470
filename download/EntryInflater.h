// The data of one ZIP entry, unpacked into a file.
#pragma once

#include <wx/stream.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/file_write.h"

// Inflates (or copies, when stored) exactly the entry's compressed bytes from the archive
// and holds the result to the size and CRC-32 the archive declares for it. Output beyond
// the declared size is never written: an entry that inflates to more stops there. The
// buffers are made once and serve every entry of an archive.
class EntryInflater {
 public:
  // What the archive's directory records of an entry, and where its data starts.
  struct Entry {
    wxFileOffset dataStart = 0;
    int method = 0;
    bool encrypted = false;
    wxFileOffset compressedSize = 0;
    wxFileOffset size = 0;
    std::uint32_t crc = 0;
  };

  enum class Outcome {
    kDone,
    kDamaged,      // data that does not inflate to what the archive declares, or cannot be read
    kWriteFailed,  // the file refused a write; writeError tells why
  };

  struct Result {
    Outcome outcome = Outcome::kDone;
    int writeError = 0;
  };

  explicit EntryInflater(wxInputStream& archive);

  Result Unpack(const Entry& entry, platform::WritableFile& file);

 private:
  // Each call of the inflater copies its 32 KiB window out of the output and starts with
  // matches that reach back into it: the fewer calls, the less of that. A larger output
  // block measured faster up to 1 MiB.
  static constexpr std::size_t kInputSize = 256 * 1024;
  static constexpr std::size_t kOutputSize = 1024 * 1024;

  Result Copy(const Entry& entry, platform::WritableFile& file);
  Result Inflate(const Entry& entry, platform::WritableFile& file);
  // Reads the next of the entry's remaining bytes, at most capacity of them; the count
  // read, 0 when none remain or at a read error or a cut archive.
  std::size_t Read(unsigned char* into, std::size_t capacity, wxFileOffset& remaining);

  wxInputStream& archive_;
  std::unique_ptr<unsigned char[]> input_;
  std::unique_ptr<unsigned char[]> output_;
};
