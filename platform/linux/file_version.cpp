/*
 * Gives a file's version block in the layout of the Windows version calls. ReadVersionBlock opens
 * the file once and first looks for a PE RT_VERSION resource through the section table and
 * resource directory. Otherwise it reads the ELF ".note.package" JSON note, takes three numbers
 * from its "version" text and builds a minimal VS_VERSIONINFO block from them. Both Get calls
 * rebuild the block each time, and VerQueryRootValue checks its key and signature before unpacking
 * thirteen 32-bit values. FileReader bounds every read by the file size, and Fields bounds every
 * number by its byte range.
 */
#include "platform/file_version.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <json/json.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

#include "platform/codepage.h"
#include "platform/linux/unique_fd.h"

namespace platform {
namespace {

using Bytes = std::vector<unsigned char>;

// VerQueryRootValue rejects a block whose first value differs from this; the 52 bytes below are
// the thirteen 32-bit values it unpacks.
constexpr std::uint32_t kFixedFileInfoSignature = 0xFEEF04BD;
constexpr std::size_t kFixedFileInfoSize = 13 * 4;
// Version blocks are a few kilobytes; anything far larger is a damaged file.
constexpr std::uint64_t kMaxVersionBlock = 1 << 20;
// Caps every ELF section that SectionData reads, the names table as well as the note, at 1 MiB.
constexpr std::uint64_t kMaxNoteSection = 1 << 20;

// Reads pieces of a file by offset; every read is checked against the file's size.
class FileReader {
 public:
  // Returns 0 or an errno value. A directory, device or pipe may open, but it is refused with
  // ENODATA, because only a regular file has a size that can bound the reads.
  int Open(const std::string& path) {
    fd_.Reset(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd_.IsOpen()) return errno;
    struct stat info {};
    if (fstat(fd_.Get(), &info) != 0) return errno;
    if (!S_ISREG(info.st_mode)) return ENODATA;
    size_ = static_cast<std::uint64_t>(info.st_size);
    return 0;
  }

  // Whether length bytes at offset lie inside the file.
  bool Holds(std::uint64_t offset, std::uint64_t length) const {
    // Written as a subtraction so offset + length cannot overflow: with size 100, offset 90 and
    // length 20 fail because 20 > 10.
    return offset <= size_ && length <= size_ - offset;
  }

  // Reads all length bytes or fails. pread may return fewer, so the loop goes on from where it
  // stopped and retries on EINTR; a 0 return counts as failure because Holds promised the bytes.
  bool Read(std::uint64_t offset, std::uint64_t length, void* out) const {
    if (!Holds(offset, length)) return false;
    auto* target = static_cast<unsigned char*>(out);
    while (length > 0) {
      const ssize_t n = pread(fd_.Get(), target, length, static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      target += n;
      offset += static_cast<std::uint64_t>(n);
      length -= static_cast<std::uint64_t>(n);
    }
    return true;
  }

  // The sizes come from the file itself: a damaged header may claim gigabytes, so the
  // range is checked against the file before anything is allocated for it.
  std::optional<Bytes> ReadBytes(std::uint64_t offset, std::uint64_t length) const {
    if (!Holds(offset, length)) return std::nullopt;
    Bytes bytes(static_cast<std::size_t>(length));
    if (!Read(offset, length, bytes.data())) return std::nullopt;
    return bytes;
  }

 private:
  UniqueFd fd_;
  std::uint64_t size_ = 0;
};

// Little- or big-endian numbers out of a byte range, with bounds checks.
class Fields {
 public:
  Fields(const unsigned char* data, std::size_t size, bool bigEndian = false)
      : data_(data), size_(size), bigEndian_(bigEndian) {}
  explicit Fields(const Bytes& bytes, bool bigEndian = false)
      : Fields(bytes.data(), bytes.size(), bigEndian) {}

  bool Has(std::uint64_t offset, std::uint64_t length) const {
    return offset <= size_ && length <= size_ - offset;
  }
  // Assembles width bytes, most significant first. Little-endian walks from the last byte to the
  // first, so bytes 34 12 give 0x1234 little-endian and 0x3412 big-endian. An out-of-range field
  // reads as 0, so a truncated header yields zeros rather than an error.
  std::uint64_t Number(std::uint64_t offset, int width) const {
    if (!Has(offset, static_cast<std::uint64_t>(width))) return 0;
    std::uint64_t value = 0;
    for (int i = 0; i < width; ++i) {
      const int index = bigEndian_ ? i : width - 1 - i;
      value = (value << 8) | data_[offset + static_cast<std::uint64_t>(index)];
    }
    return value;
  }
  std::uint16_t U16(std::uint64_t offset) const {
    return static_cast<std::uint16_t>(Number(offset, 2));
  }
  std::uint32_t U32(std::uint64_t offset) const {
    return static_cast<std::uint32_t>(Number(offset, 4));
  }
  std::uint64_t U64(std::uint64_t offset) const { return Number(offset, 8); }

 private:
  const unsigned char* data_;
  std::size_t size_;
  bool bigEndian_;
};

// --- PE: the RT_VERSION resource -------------------------------------------------------

constexpr std::uint32_t kResourceTypeVersion = 16;
// When this bit of an entry's data word is set, the rest is the offset of a subdirectory; when
// clear, it is the offset of a data entry. Both offsets count from the resource root.
constexpr std::uint32_t kSubdirectoryFlag = 0x80000000u;
// Bounds both the section table read and the linear search in FileOffset.
constexpr std::uint16_t kMaxSections = 96;

// From one 40-byte section header: where the section lies in memory, how many bytes of it the file
// holds, and where those bytes start in the file.
struct Section {
  std::uint32_t virtualAddress = 0;
  std::uint32_t rawSize = 0;
  std::uint32_t rawOffset = 0;
};

class PeImage {
 public:
  explicit PeImage(const FileReader& file) : file_(file) {}

  // Walks three levels from the root. The first two entries must point to subdirectories and the
  // last to a data entry; with no id, FindEntry takes the first entry at each lower level,
  // whatever name or language it has.
  std::optional<Bytes> VersionBlock() {
    std::uint32_t resourceRva = 0;
    if (!ReadHeaders(resourceRva)) return std::nullopt;
    // 16 bytes is a directory header, so the root must hold at least one inside a section's raw
    // data.
    const std::optional<std::uint64_t> root = FileOffset(resourceRva, 16);
    if (!root) return std::nullopt;
    root_ = *root;
    // Type, then name, then language: the first name and language of RT_VERSION.
    std::optional<std::uint32_t> entry = FindEntry(0, kResourceTypeVersion);
    if (!entry || (*entry & kSubdirectoryFlag) == 0) return std::nullopt;
    entry = FindEntry(*entry & ~kSubdirectoryFlag, std::nullopt);
    if (!entry || (*entry & kSubdirectoryFlag) == 0) return std::nullopt;
    entry = FindEntry(*entry & ~kSubdirectoryFlag, std::nullopt);
    if (!entry || (*entry & kSubdirectoryFlag) != 0) return std::nullopt;
    return DataOf(*entry);
  }

 private:
  // Fills resourceRva and sections_. Offset 0x3C of the DOS header gives the file offset of the
  // "PE\0\0" signature. The 20-byte COFF header after it holds the section count at 2 and the
  // optional header size at 16, hence 4 + 2 and 4 + 16.
  bool ReadHeaders(std::uint32_t& resourceRva) {
    unsigned char dos[64];
    if (!file_.Read(0, sizeof dos, dos) || dos[0] != 'M' || dos[1] != 'Z') return false;
    const std::uint64_t pe = Fields(dos, sizeof dos).U32(0x3C);
    unsigned char coff[24];
    if (!file_.Read(pe, sizeof coff, coff) || std::memcmp(coff, "PE\0\0", 4) != 0) return false;
    const Fields header(coff, sizeof coff);
    const std::uint16_t sectionCount = header.U16(4 + 2);
    const std::uint16_t optionalSize = header.U16(4 + 16);
    const std::uint64_t optional = pe + sizeof coff;
    const std::optional<Bytes> optionalHeader = file_.ReadBytes(optional, optionalSize);
    if (!optionalHeader) return false;
    const Fields fields(*optionalHeader);
    std::uint64_t directories = 0;
    std::uint64_t countOffset = 0;
    // The optional header's magic picks its layout: the data directories start at 96 for PE32 and
    // at 112 for PE32+, with their count in the 4 bytes just before.
    switch (fields.U16(0)) {
      case 0x10B:  // PE32
        countOffset = 92;
        directories = 96;
        break;
      case 0x20B:  // PE32+
        countOffset = 108;
        directories = 112;
        break;
      default:
        return false;
    }
    // The resource directory is entry 2 of the 8-byte data directories, so the count must be at
    // least 3, and that entry must lie inside the optional header.
    if (!fields.Has(directories + 2 * 8, 8) || fields.U32(countOffset) < 3) return false;
    resourceRva = fields.U32(directories + 2 * 8);
    if (resourceRva == 0 || sectionCount > kMaxSections) return false;
    // The section table follows the optional header directly.
    return ReadSections(optional + optionalSize, sectionCount);
  }

  bool ReadSections(std::uint64_t offset, std::uint16_t count) {
    // 40 bytes per section header; the virtual address, raw size and raw offset sit at 12, 16 and
    // 20.
    const std::optional<Bytes> table = file_.ReadBytes(offset, std::uint64_t{count} * 40);
    if (!table) return false;
    const Fields fields(*table);
    for (std::uint16_t i = 0; i < count; ++i) {
      const std::uint64_t at = std::uint64_t{i} * 40;
      sections_.push_back({fields.U32(at + 12), fields.U32(at + 16), fields.U32(at + 20)});
    }
    return true;
  }

  // The file offset of length bytes at a virtual address, when they lie in one section.
  std::optional<std::uint64_t> FileOffset(std::uint64_t rva, std::uint64_t length) const {
    for (const Section& section : sections_) {
      if (rva < section.virtualAddress) continue;
      const std::uint64_t inside = rva - section.virtualAddress;
      if (inside > section.rawSize || length > section.rawSize - inside) continue;
      return std::uint64_t{section.rawOffset} + inside;
    }
    return std::nullopt;
  }

  // The data word of the directory entry with this id (or of the first entry).
  std::optional<std::uint32_t> FindEntry(std::uint64_t directory, std::optional<std::uint32_t> id) {
    unsigned char header[16];
    if (!file_.Read(root_ + directory, sizeof header, header)) return std::nullopt;
    const Fields fields(header, sizeof header);
    const std::uint32_t named = fields.U16(12);
    const std::uint32_t total = named + fields.U16(14);
    const std::optional<Bytes> entries =
        file_.ReadBytes(root_ + directory + sizeof header, std::uint64_t{total} * 8);
    // An empty directory gives nothing, even when any entry would do.
    if (!entries || total == 0) return std::nullopt;
    const Fields list(*entries);
    if (!id) return list.U32(4);
    for (std::uint32_t i = named; i < total; ++i) {
      if (list.U32(std::uint64_t{i} * 8) == *id) return list.U32(std::uint64_t{i} * 8 + 4);
    }
    return std::nullopt;
  }

  // A data entry holds the data's virtual address and size. An empty block, or one over
  // kMaxVersionBlock, is refused before anything is allocated.
  std::optional<Bytes> DataOf(std::uint32_t dataEntry) const {
    unsigned char entry[16];
    if (!file_.Read(root_ + dataEntry, sizeof entry, entry)) return std::nullopt;
    const Fields fields(entry, sizeof entry);
    const std::uint32_t rva = fields.U32(0);
    const std::uint32_t size = fields.U32(4);
    if (size == 0 || size > kMaxVersionBlock) return std::nullopt;
    const std::optional<std::uint64_t> offset = FileOffset(rva, size);
    if (!offset) return std::nullopt;
    return file_.ReadBytes(*offset, size);
  }

  const FileReader& file_;
  std::vector<Section> sections_;
  std::uint64_t root_ = 0;
};

// --- ELF: the package-metadata note -----------------------------------------------------

constexpr std::uint32_t kNotePackageType = 0xcafe1a7e;
constexpr std::uint32_t kSectionTypeNote = 7;
constexpr const char* kNotePackageSection = ".note.package";

// Rounds up to a multiple of 4, the padding of note names and descriptions: 5 gives 8, and 8 stays
// 8.
std::uint64_t AlignUp4(std::uint64_t value) { return (value + 3) & ~std::uint64_t{3}; }

class ElfImage {
 public:
  explicit ElfImage(const FileReader& file) : file_(file) {}

  // The "version" text of the package note, or nothing.
  std::optional<std::string> PackageVersion() {
    unsigned char ident[64];
    if (!file_.Read(0, 16, ident) || std::memcmp(ident, "\x7f" "ELF", 4) != 0) return {};
    wide_ = ident[4] == 2;
    if ((ident[4] != 1 && ident[4] != 2) || (ident[5] != 1 && ident[5] != 2)) return {};
    bigEndian_ = ident[5] == 2;
    if (!file_.Read(0, wide_ ? 64 : 52, ident)) return {};
    const Fields header(ident, wide_ ? 64 : 52, bigEndian_);
    const std::uint64_t tableOffset = wide_ ? header.U64(0x28) : header.U32(0x20);
    const std::uint16_t entrySize = header.U16(wide_ ? 0x3A : 0x2E);
    const std::uint16_t count = header.U16(wide_ ? 0x3C : 0x30);
    const std::uint16_t namesIndex = header.U16(wide_ ? 0x3E : 0x32);
    // The entry size must cover the fields read, and the names index must be a real section, so a
    // file with no sections stops here. The table offset is bounded by ReadBytes.
    if (entrySize < (wide_ ? 64 : 40) || namesIndex >= count) return {};
    const std::optional<Bytes> table = file_.ReadBytes(tableOffset, std::uint64_t{count} * entrySize);
    if (!table) return {};
    const std::optional<Bytes> names = SectionData(*table, entrySize, namesIndex, kMaxNoteSection);
    if (!names) return {};
    const Fields sections(*table, bigEndian_);
    for (std::uint16_t i = 0; i < count; ++i) {
      const std::uint64_t at = std::uint64_t{i} * entrySize;
      if (sections.U32(at + 4) != kSectionTypeNote) continue;
      if (!NameIs(*names, sections.U32(at), kNotePackageSection)) continue;
      const std::optional<Bytes> notes = SectionData(*table, entrySize, i, kMaxNoteSection);
      if (notes) return VersionFromNotes(*notes);
    }
    return {};
  }

 private:
  // Uses the offset and size in the section's header entry; a size over limit is refused before
  // the read allocates.
  std::optional<Bytes> SectionData(const Bytes& table, std::uint16_t entrySize,
                                   std::uint16_t index, std::uint64_t limit) const {
    const Fields fields(table, bigEndian_);
    const std::uint64_t at = std::uint64_t{index} * entrySize;
    const std::uint64_t offset = wide_ ? fields.U64(at + 0x18) : fields.U32(at + 0x10);
    const std::uint64_t size = wide_ ? fields.U64(at + 0x20) : fields.U32(at + 0x14);
    if (size > limit) return {};
    return file_.ReadBytes(offset, size);
  }

  // Compared in place: thousands of sections may point into one long unterminated name.
  // A name ends at its zero byte or at the end of the names section.
  static bool NameIs(const Bytes& names, std::uint32_t offset, const char* wanted) {
    const std::size_t length = std::strlen(wanted);
    // A name offset at or past the end of the names table gives false instead of reading outside
    // it.
    if (offset > names.size() || length > names.size() - offset) return false;
    const std::size_t end = offset + length;
    return std::memcmp(names.data() + offset, wanted, length) == 0 &&
           (end == names.size() || names[end] == 0);
  }

  // Each note is a 12-byte header of name size, description size and type, then the name and the
  // description, each padded to 4. A note that runs past the section ends the walk with nothing.
  // Only the package type with the 4-byte name "FDO" and its terminator counts, and its
  // description is taken up to its first zero byte.
  std::optional<std::string> VersionFromNotes(const Bytes& notes) const {
    const Fields fields(notes, bigEndian_);
    std::uint64_t at = 0;
    while (fields.Has(at, 12)) {
      const std::uint64_t nameSize = fields.U32(at);
      const std::uint64_t descSize = fields.U32(at + 4);
      const std::uint32_t type = fields.U32(at + 8);
      const std::uint64_t name = at + 12;
      const std::uint64_t desc = name + AlignUp4(nameSize);
      if (!fields.Has(name, AlignUp4(nameSize)) || !fields.Has(desc, descSize)) return {};
      if (type == kNotePackageType && nameSize == 4 && std::memcmp(&notes[name], "FDO", 4) == 0) {
        const auto* text = reinterpret_cast<const char*>(&notes[desc]);
        return VersionFromJson(std::string(text, strnlen(text, descSize)));
      }
      at = desc + AlignUp4(descSize);
    }
    return {};
  }

  // A parse error, a root that is not an object, or a "version" that is not a string gives
  // nothing.
  static std::optional<std::string> VersionFromJson(const std::string& text) {
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) return {};
    if (!root.isObject() || !root["version"].isString()) return {};
    return root["version"].asString();
  }

  const FileReader& file_;
  bool wide_ = false;
  bool bigEndian_ = false;
};

// "8.1.2-beta" gives 8, 1, 2; missing numbers are 0; each must fit 16 bits.
bool ParseThreeNumbers(const std::string& text, std::uint32_t (&parts)[3]) {
  // A later part is read only when a dot and a digit come next; otherwise it stays 0. So
  // "8.1.2-beta" gives 8, 1, 2; "7" gives 7, 0, 0; "x" fails. Digit reading stops once value
  // passes 0xFFFF, so "70000" fails without overflowing.
  std::size_t at = 0;
  for (int i = 0; i < 3; ++i) {
    parts[i] = 0;
    if (i > 0) {
      if (at + 1 >= text.size() || text[at] != '.' || !std::isdigit(static_cast<unsigned char>(text[at + 1]))) continue;
      ++at;
    }
    const std::size_t start = at;
    std::uint32_t value = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && value <= 0xFFFF) {
      value = value * 10 + static_cast<std::uint32_t>(text[at] - '0');
      ++at;
    }
    if (at == start || value > 0xFFFF) return false;
    parts[i] = value;
  }
  return true;
}

// Little-endian, matching the way VerQueryRootValue reads the block back through Fields.
void PutU16(Bytes& bytes, std::size_t at, std::uint32_t value) {
  bytes[at] = static_cast<unsigned char>(value & 0xFF);
  bytes[at + 1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

void PutU32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  PutU16(bytes, at, value & 0xFFFF);
  PutU16(bytes, at + 2, value >> 16);
}

// Written in UTF-16 at byte 6, after three 16-bit words. The 15 characters and terminator take 32
// bytes, ending at 38, and the value is padded on to 40.
constexpr char16_t kVersionKey[] = u"VS_VERSION_INFO";
constexpr std::size_t kKeyOffset = 6;
constexpr std::size_t kValueOffset = 40;  // after the key and its terminator, 4-aligned

// A VS_VERSIONINFO block holding only the fixed file information.
Bytes BuildVersionBlock(const std::uint32_t (&parts)[3]) {
  // 40 + 52 = 92 bytes, all zero at first, so the key terminator, the word at 4 and every field
  // not written stay zero.
  Bytes block(kValueOffset + kFixedFileInfoSize, 0);
  PutU16(block, 0, static_cast<std::uint32_t>(block.size()));
  PutU16(block, 2, kFixedFileInfoSize);
  for (std::size_t i = 0; kVersionKey[i] != 0; ++i) PutU16(block, kKeyOffset + 2 * i, kVersionKey[i]);
  // For 8.1.2, ms is 0x00080001 and ls is 0x00020000.
  const std::uint32_t ms = (parts[0] << 16) | parts[1];
  const std::uint32_t ls = parts[2] << 16;
  // The six values after the two leading ones repeat the same version pair twice; the last seven
  // of the thirteen fields stay zero.
  const std::uint32_t values[] = {kFixedFileInfoSignature, 0x00010000, ms, ls, ms, ls};
  for (std::size_t i = 0; i < std::size(values); ++i) PutU32(block, kValueOffset + 4 * i, values[i]);
  return block;
}

// The file's version block, or an error: errno of the access, or ENODATA.
int ReadVersionBlock(const std::wstring& path, Bytes& block) {
  // A path that cannot be narrowed gives ENOENT. The PE resource is tried first; a file with
  // neither a PE version resource nor an ELF version starting with a number gives ENODATA.
  const std::string narrow = WideToAnsi(path);
  if (narrow.empty()) return ENOENT;
  FileReader file;
  if (const int error = file.Open(narrow); error != 0) return error;
  if (std::optional<Bytes> pe = PeImage(file).VersionBlock()) {
    block = std::move(*pe);
    return 0;
  }
  std::uint32_t parts[3];
  const std::optional<std::string> version = ElfImage(file).PackageVersion();
  if (version && ParseThreeNumbers(*version, parts)) {
    block = BuildVersionBlock(parts);
    return 0;
  }
  return ENODATA;
}

}  // namespace

// Builds the whole block only to report its size; on failure it gives 0 with error set.
std::uint32_t GetFileVersionInfoSize(const std::wstring& path, int& error) {
  Bytes block;
  error = ReadVersionBlock(path, block);
  return error == 0 ? static_cast<std::uint32_t>(block.size()) : 0;
}

// Builds the block again and copies at most size bytes of it. A null data gives EINVAL without
// opening the file.
bool GetFileVersionInfo(const std::wstring& path, std::uint32_t size, void* data, int& error) {
  Bytes block;
  error = data == nullptr ? EINVAL : ReadVersionBlock(path, block);
  if (error != 0) return false;
  std::memcpy(data, block.data(), std::min<std::size_t>(size, block.size()));
  return true;
}

// Checks a block's length, its key and a value of at least 52 bytes at offset 40, which is the
// layout BuildVersionBlock writes; every failure leaves EINVAL.
bool VerQueryRootValue(const void* block, std::uint32_t size, FixedFileInfo& info, int& error) {
  error = EINVAL;
  if (block == nullptr) return false;
  const auto* bytes = static_cast<const unsigned char*>(block);
  const Fields fields(bytes, size);
  const std::uint16_t length = fields.U16(0);
  const std::uint16_t valueLength = fields.U16(2);
  // Later reads are bounded by the block's own length rather than by size.
  if (length > size || !fields.Has(0, length)) return false;
  const Fields blockFields(bytes, length);
  // The loop runs over std::size(kVersionKey), so the key's zero terminator must match too.
  for (std::size_t i = 0; i < std::size(kVersionKey); ++i) {
    if (!blockFields.Has(kKeyOffset + 2 * i, 2) || blockFields.U16(kKeyOffset + 2 * i) != kVersionKey[i]) return false;
  }
  if (valueLength < kFixedFileInfoSize || !blockFields.Has(kValueOffset, kFixedFileInfoSize)) return false;
  std::uint32_t values[13];
  for (std::size_t i = 0; i < 13; ++i) values[i] = blockFields.U32(kValueOffset + 4 * i);
  // The signature must open the value, or the block is refused.
  if (values[0] != kFixedFileInfoSignature) return false;
  info = FixedFileInfo{values[0], values[1], values[2],  values[3],  values[4], values[5], values[6],
                       values[7], values[8], values[9], values[10], values[11], values[12]};
  error = 0;
  return true;
}

}  // namespace platform
