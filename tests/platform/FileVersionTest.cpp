// The version reader against small PE and ELF files built here byte by byte: each one is
// read correctly while intact, and each damaged header gives "no version" without the
// reader allocating what the header claims.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <optional>
#include <string>

#include "platform/file_version.h"
#include "tests/platform/AllocationWatch.h"
#include "tests/support/TestSupport.h"

namespace {

using Bytes = std::string;

// Little-endian writes with no bounds check, so at plus the width must lie inside bytes; Put32 and
// Put64 write the low half first.
void Put16(Bytes& bytes, std::size_t at, std::uint32_t value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}
void Put32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  Put16(bytes, at, value & 0xFFFF);
  Put16(bytes, at + 2, value >> 16);
}
void Put64(Bytes& bytes, std::size_t at, std::uint64_t value) {
  Put32(bytes, at, static_cast<std::uint32_t>(value));
  Put32(bytes, at + 4, static_cast<std::uint32_t>(value >> 32));
}

// --- A PE32+ file with one .rsrc section holding version 1.2.3.4 -----------------------

namespace pe {
constexpr std::size_t kHeader = 64;                  // "PE\0\0"
constexpr std::size_t kCoff = kHeader + 4;           // machine, section count, ...
constexpr std::size_t kOptional = kCoff + 20;        // magic 0x20B
// 112 fixed bytes plus sixteen 8-byte directories make 240, so kOptional is 88 and the one 40-byte
// section header spans 328 to 368, below the resources at 512.
constexpr std::size_t kOptionalSize = 112 + 16 * 8;  // sixteen data directories
constexpr std::size_t kSection = kOptional + kOptionalSize;
constexpr std::size_t kResources = 512;  // file offset of the section's data
// The section maps this RVA onto kResources, so an address r inside it lies at file offset r -
// 0x1000 + 512.
constexpr std::uint32_t kResourceRva = 0x1000;
// Inside the resource data: three directories of one entry each, the data entry, the block.
constexpr std::size_t kTypeDirectory = 0;
// Each directory is a 16-byte header and one 8-byte entry, hence steps of 24; the 16-byte data
// entry at 72 puts the block at 88.
constexpr std::size_t kNameDirectory = 24;
constexpr std::size_t kLanguageDirectory = 48;
constexpr std::size_t kDataEntry = 72;
constexpr std::size_t kBlock = 88;
// 40 header bytes (length, value length, type, the 15-character key with its terminator, padding
// to 40), then the 52-byte fixed info.
constexpr std::size_t kBlockSize = 40 + 52;
// The high bit marks an entry whose target is another directory; the low bits are that directory's
// offset in the resource data.
constexpr std::uint32_t kSubdirectory = 0x80000000u;

// Offsets are relative to kResources; the named-entry count at +12 stays zero, so the only entry
// is the id entry at +16 with its target at +20.
void Directory(Bytes& file, std::size_t at, std::uint32_t id, std::uint32_t target) {
  Put16(file, kResources + at + 14, 1);  // one entry with an id
  Put32(file, kResources + at + 16, id);
  Put32(file, kResources + at + 20, target);
}

Bytes Build() {
  // 1024 zero bytes: the resource data from 512 to 1024 exactly fills the section's 512 raw bytes.
  Bytes file(1024, '\0');
  file[0] = 'M';
  file[1] = 'Z';
  // The pointer at 0x3C leads to the PE signature at 64.
  Put32(file, 0x3C, kHeader);
  std::memcpy(&file[kHeader], "PE\0\0", 4);
  Put16(file, kCoff, 0x8664);
  Put16(file, kCoff + 2, 1);
  Put16(file, kCoff + 16, kOptionalSize);
  Put16(file, kOptional, 0x20B);
  // Sixteen data directories; entry 2, at 112 + 2 * 8, gives the resources' RVA and size.
  Put32(file, kOptional + 108, 16);
  Put32(file, kOptional + 112 + 2 * 8, kResourceRva);
  Put32(file, kOptional + 112 + 2 * 8 + 4, 512);
  std::memcpy(&file[kSection], ".rsrc", 5);
  // Section header fields in order: virtual size, virtual address, raw size, raw file offset.
  Put32(file, kSection + 8, 512);
  Put32(file, kSection + 12, kResourceRva);
  Put32(file, kSection + 16, 512);
  Put32(file, kSection + 20, kResources);
  Directory(file, kTypeDirectory, 16, kSubdirectory | kNameDirectory);  // RT_VERSION
  Directory(file, kNameDirectory, 1, kSubdirectory | kLanguageDirectory);
  Directory(file, kLanguageDirectory, 0x409, kDataEntry);
  // The data entry holds an RVA, not a file offset: 0x1000 + 88 is read at file offset 600.
  Put32(file, kResources + kDataEntry, kResourceRva + kBlock);
  Put32(file, kResources + kDataEntry + 4, kBlockSize);
  const std::size_t block = kResources + kBlock;
  Put16(file, block, kBlockSize);
  Put16(file, block + 2, 52);
  const char16_t key[] = u"VS_VERSION_INFO";
  for (std::size_t i = 0; key[i] != 0; ++i) Put16(file, block + 6 + 2 * i, key[i]);
  // The fixed info begins 40 bytes into the block with its signature, then a structure version and
  // the two file-version words.
  Put32(file, block + 40, 0xFEEF04BD);
  Put32(file, block + 44, 0x00010000);
  Put32(file, block + 48, 0x00010002);  // 1.2
  Put32(file, block + 52, 0x00030004);  // 3.4
  return file;
}
}  // namespace pe

// --- An ELF64 file with a .note.package note of version 7.8.9 ---------------------------

namespace elf {
constexpr std::size_t kNote = 64;
// 46 characters; sizeof counts the terminator too, giving 47.
constexpr char kJson[] = R"({"type":"deb","name":"tool","version":"7.8.9"})";
constexpr std::size_t kJsonSize = sizeof kJson;  // with its terminator
// A 12-byte note header and the 4-byte name "FDO\0" make 16; the 47-byte description is padded to
// 48, so the note is 64 bytes and kNamesAt is 128.
constexpr std::size_t kNoteSize = 16 + (kJsonSize + 3) / 4 * 4;
// A leading empty name at 0, ".shstrtab" at 1, ".note.package" at 11; sizeof is 25.
constexpr char kNames[] = "\0.shstrtab\0.note.package";
constexpr std::size_t kNamesAt = kNote + kNoteSize;
constexpr std::size_t kNamesSize = sizeof kNames;
// Rounded up to 8: (128 + 25 + 7) / 8 * 8 = 160, so the file is 160 + 3 * 64 = 352 bytes.
constexpr std::size_t kTable = (kNamesAt + kNamesSize + 7) / 8 * 8;
// Section header i begins at kTable + 64 * i: 0 empty, 1 the note, 2 the names.
constexpr std::size_t kNoteHeader = kTable + 64;
constexpr std::size_t kNamesHeader = kTable + 128;

Bytes Build() {
  Bytes file(kTable + 3 * 64, '\0');
  std::memcpy(&file[0], "\x7f" "ELF", 4);
  file[4] = 2;  // 64-bit
  file[5] = 1;  // little-endian
  file[6] = 1;
  Put16(file, 0x10, 2);  // an executable
  // Section table offset, then entry size 64, three entries and the names section as index 2.
  Put64(file, 0x28, kTable);
  Put16(file, 0x3A, 64);
  Put16(file, 0x3C, 3);
  Put16(file, 0x3E, 2);
  // Name size 4, description size 47 and the note type; copying 4 bytes of "FDO" includes its
  // terminator.
  Put32(file, kNote, 4);
  Put32(file, kNote + 4, kJsonSize);
  Put32(file, kNote + 8, 0xcafe1a7e);
  std::memcpy(&file[kNote + 12], "FDO", 4);
  std::memcpy(&file[kNote + 16], kJson, kJsonSize);
  std::memcpy(&file[kNamesAt], kNames, kNamesSize);
  Put32(file, kNoteHeader, 11);  // ".note.package"
  // Type 7 marks a note section, type 3 below a string table; +0x18 and +0x20 hold the section's
  // file offset and size.
  Put32(file, kNoteHeader + 4, 7);
  Put64(file, kNoteHeader + 0x18, kNote);
  Put64(file, kNoteHeader + 0x20, kNoteSize);
  Put32(file, kNamesHeader, 1);  // ".shstrtab"
  Put32(file, kNamesHeader + 4, 3);
  Put64(file, kNamesHeader + 0x18, kNamesAt);
  Put64(file, kNamesHeader + 0x20, kNamesSize);
  return file;
}
}  // namespace elf

// The files here are 1 KiB at most: a request above this was sized by a damaged header.
constexpr std::size_t kAllocationLimit = 16 * 1024;

// The result of one read: an empty info means the three calls gave no version.
struct Reading {
  std::optional<platform::FixedFileInfo> info;
  std::size_t largestAllocation = 0;  // refused when above the limit
};

// The three calls the installation check makes, under an allocation watch.
Reading ReadVersion(const std::string& path) {
  // Widens byte by byte, which keeps the ASCII temporary path unchanged.
  const std::wstring widePath(path.begin(), path.end());
  Reading reading;
  // Constructed after widePath and reading, so their allocations are not counted; it stays on
  // until the function returns, after Largest is read.
  allocationwatch::Watch watch(kAllocationLimit);
  try {
    int error = 0;
    // Zero means no version data, so no block is allocated.
    const std::uint32_t size = platform::GetFileVersionInfoSize(widePath, error);
    if (size != 0) {
      // Allocated under the watch: the size that GetFileVersionInfoSize reports from the headers
      // is what the limit bounds, and a larger one throws here.
      std::string block(size, '\0');
      platform::FixedFileInfo info;
      if (platform::GetFileVersionInfo(widePath, size, block.data(), error) &&
          platform::VerQueryRootValue(block.data(), size, info, error)) {
        reading.info = info;
      }
    }
  } catch (const std::bad_alloc&) {
    // Refused by the watch: the size is in Largest().
  }
  reading.largestAllocation = watch.Largest();
  return reading;
}

class FileVersion : public testing::Test {
 protected:
  // Every read overwrites the same file, so each case replaces the one before.
  Reading Read(const Bytes& content) {
    testsupport::WriteFile(path_, content);
    return ReadVersion(path_);
  }

  void ExpectNoVersionWithinLimit(const Bytes& content) {
    const Reading reading = Read(content);
    EXPECT_FALSE(reading.info);
    EXPECT_LE(reading.largestAllocation, kAllocationLimit);
  }

  testsupport::TempDir dir_;
  // Initialised from dir_, so dir_ must stay declared first.
  std::string path_ = dir_ / "tool.exe";
};

TEST_F(FileVersion, TheBuiltFilesCarryTheirVersions) {
  const Reading peReading = Read(pe::Build());
  ASSERT_TRUE(peReading.info);
  EXPECT_EQ(peReading.info->fileVersionMS, 0x00010002u);
  EXPECT_EQ(peReading.info->fileVersionLS, 0x00030004u);
  // Tighter than the limit: nothing larger than the 1024-byte file should be needed.
  EXPECT_LE(peReading.largestAllocation, 1024u);

  const Reading elfReading = Read(elf::Build());
  ASSERT_TRUE(elfReading.info);
  // 7.8.9 packs as 0x0007 and 0x0008 in the high word and 0x0009 and 0x0000 in the low one.
  EXPECT_EQ(elfReading.info->fileVersionMS, 0x00070008u);
  EXPECT_EQ(elfReading.info->fileVersionLS, 0x00090000u);
}

struct Damage {
  const char* what;
  std::function<Bytes()> build;
};

// Takes the file by value, so each change edits its own fresh copy.
Bytes Changed(Bytes file, const std::function<void(Bytes&)>& change) {
  change(file);
  return file;
}

Bytes Pe(const std::function<void(Bytes&)>& change) { return Changed(pe::Build(), change); }
Bytes Elf(const std::function<void(Bytes&)>& change) { return Changed(elf::Build(), change); }

TEST_F(FileVersion, DamagedPeHeadersGiveNoVersionAndNoLargeAllocation) {
  using namespace pe;
  // Worked numbers: 96 sections of 40 bytes from offset 328 end at 4168, past the 1024-byte file;
  // an RVA of 0x1000 + 500 with 92 bytes ends 80 bytes past the 512-byte section; the cut at 512 +
  // 88 + 60 = 660 stops 20 bytes into the fixed info at 640.
  const Damage cases[] = {
      {"header offset past the end", [] { return Pe([](Bytes& f) { Put32(f, 0x3C, 0xFFFFFFF0); }); }},
      {"optional header larger than the file",
       [] { return Pe([](Bytes& f) { Put16(f, kCoff + 16, 0xFFFF); }); }},
      {"optional header too short for the resource directory",
       [] { return Pe([](Bytes& f) { Put16(f, kCoff + 16, 112); }); }},
      {"unknown optional header kind", [] { return Pe([](Bytes& f) { Put16(f, kOptional, 0x10C); }); }},
      {"only two data directories", [] { return Pe([](Bytes& f) { Put32(f, kOptional + 108, 2); }); }},
      {"more sections than a PE may have", [] { return Pe([](Bytes& f) { Put16(f, kCoff + 2, 0xFFFF); }); }},
      {"section table past the end", [] { return Pe([](Bytes& f) { Put16(f, kCoff + 2, 96); }); }},
      {"section data past the end", [] { return Pe([](Bytes& f) { Put32(f, kSection + 20, 0xFFFFFF00); }); }},
      {"resources outside every section",
       [] { return Pe([](Bytes& f) { Put32(f, kOptional + 112 + 16, 0x9000); }); }},
      {"resource directory with 131070 entries",
       [] {
         // 0xFFFF named and 0xFFFF id entries: 131070 entries of 8 bytes claimed inside 512 bytes.
         return Pe([](Bytes& f) {
           Put16(f, kResources + 12, 0xFFFF);
           Put16(f, kResources + 14, 0xFFFF);
         });
       }},
      {"version data larger than the file in a section claiming 4 GiB",
       [] {
         // The section claims nearly 4 GiB while the data entry claims 0xF0000 (983040) bytes of a
         // 1024-byte file.
         return Pe([](Bytes& f) {
           Put32(f, kSection + 16, 0xFFFFFFF0);
           Put32(f, kResources + kDataEntry + 4, 0xF0000);
         });
       }},
      {"version data past the end of its section",
       [] { return Pe([](Bytes& f) { Put32(f, kResources + kDataEntry, kResourceRva + 500); }); }},
      {"language directory pointing back at the type directory",
       [] { return Pe([](Bytes& f) { Put32(f, kResources + kNameDirectory + 20, kSubdirectory); }); }},
      {"type entry without the subdirectory flag",
       [] { return Pe([](Bytes& f) { Put32(f, kResources + 20, kNameDirectory); }); }},
      {"no RT_VERSION entry", [] { return Pe([](Bytes& f) { Put32(f, kResources + 16, 3); }); }},
      {"version block without the signature",
       [] { return Pe([](Bytes& f) { Put32(f, kResources + kBlock + 40, 0xFEEF04BE); }); }},
      {"version block longer than its data",
       [] { return Pe([](Bytes& f) { Put16(f, kResources + kBlock, 0xFFFF); }); }},
      {"version block with another key",
       [] { return Pe([](Bytes& f) { Put16(f, kResources + kBlock + 6, 'W'); }); }},
      {"cut inside the version block", [] { return pe::Build().substr(0, kResources + kBlock + 60); }},
  };
  // The build lambda runs here, inside the trace, and each case is written over path_ afresh.
  for (const Damage& damage : cases) {
    SCOPED_TRACE(damage.what);
    ExpectNoVersionWithinLimit(damage.build());
  }
}

TEST_F(FileVersion, DamagedElfHeadersGiveNoVersionAndNoLargeAllocation) {
  using namespace elf;
  const Damage cases[] = {
      {"64-byte file claiming 65535 sections of 4 KiB",
       [] {
         // Entry size 0x1000 times 0xFFFF sections claims 268431360 bytes, while the cut file
         // keeps only its 64-byte header and the table offset 160 points past it.
         return Elf([](Bytes& f) {
           Put16(f, 0x3A, 0x1000);
           Put16(f, 0x3C, 0xFFFF);
           f.resize(64);
         });
       }},
      {"section count and entry size at their maximum",
       [] {
         // 0xFFFF * 0xFFFF = 4294836225 bytes of section headers, close to 4 GiB, in a 352-byte
         // file.
         return Elf([](Bytes& f) {
           Put16(f, 0x3A, 0xFFFF);
           Put16(f, 0x3C, 0xFFFF);
         });
       }},
      {"section table past the end", [] { return Elf([](Bytes& f) { Put64(f, 0x28, 0xFFFFFFFFFFFFFF00ull); }); }},
      {"entries too small for a section header", [] { return Elf([](Bytes& f) { Put16(f, 0x3A, 32); }); }},
      {"names section beyond the table", [] { return Elf([](Bytes& f) { Put16(f, 0x3E, 3); }); }},
      {"names section almost 1 MiB in a small file",
       [] { return Elf([](Bytes& f) { Put64(f, kNamesHeader + 0x20, 0xFFFFF); }); }},
      {"names section past the end",
       [] { return Elf([](Bytes& f) { Put64(f, kNamesHeader + 0x18, 0xFFFFFFFFFFFFFFF0ull); }); }},
      {"note section almost 1 MiB in a small file",
       [] { return Elf([](Bytes& f) { Put64(f, kNoteHeader + 0x20, 0xFFFFF); }); }},
      {"note section of 2^64 - 1 bytes",
       [] { return Elf([](Bytes& f) { Put64(f, kNoteHeader + 0x20, ~0ull); }); }},
      {"note name size beyond the note", [] { return Elf([](Bytes& f) { Put32(f, kNote, 0xFFFFFFFF); }); }},
      {"note description size beyond the note",
       [] { return Elf([](Bytes& f) { Put32(f, kNote + 4, 0xFFFFFF00); }); }},
      {"section name offset past the names",
       [] { return Elf([](Bytes& f) { Put32(f, kNoteHeader, 0xFFFFFFF0); }); }},
      {"note of another owner", [] { return Elf([](Bytes& f) { f[kNote + 12] = 'X'; }); }},
      {"neither 32- nor 64-bit", [] { return Elf([](Bytes& f) { f[4] = 3; }); }},
      {"cut after the identification", [] { return elf::Build().substr(0, 40); }},
  };
  // As for PE, every damaged ELF must both give no version and stay under the allocation limit.
  for (const Damage& damage : cases) {
    SCOPED_TRACE(damage.what);
    ExpectNoVersionWithinLimit(damage.build());
  }
}

}  // namespace
