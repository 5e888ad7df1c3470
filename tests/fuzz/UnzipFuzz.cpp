// The extraction of any archive into a destination folder, in a closed world (see
// ConfinedRoot.h) so that an escape harms nothing and shows. After each extraction:
//  - nothing exists anywhere in that world that was not there before, except below the
//    destination;
//  - a reported success means every listed file lies in the destination and holds the
//    size and CRC-32 that the archive records for one of its entries.
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "download/Unzip.h"
#include "platform/codepage.h"
#include "tests/fuzz/ConfinedRoot.h"

namespace {

namespace fs = std::filesystem;

const fs::path kArchive = "/scratch/archive.zip";
const fs::path kTop = "/scratch/a";  // the destination lies three levels below it
const fs::path kDestination = "/scratch/a/b/c/dest";
const std::wstring kWideDestination = L"/scratch/a/b/c/dest";

std::set<fs::path> world;  // every path of the closed world before the first run

[[noreturn]] void Broken(const std::string& what) {
  std::fprintf(stderr, "broken: %s\n", what.c_str());
  std::abort();
}

void Check(bool condition, const std::string& what) {
  if (!condition) Broken(what);
}

bool IsBelow(const fs::path& path, const fs::path& folder) {
  const std::string text = path.string();
  const std::string prefix = folder.string() + "/";
  return text.compare(0, prefix.size(), prefix) == 0;
}

// Every path of the world's own file system; folders bound from outside (/proc, the
// fuzzer's folders) are listed but not entered.
std::set<fs::path> Walk() {
  std::set<fs::path> paths;
  struct stat rootStatus {};
  lstat("/", &rootStatus);
  fs::recursive_directory_iterator it("/", fs::directory_options::skip_permission_denied);
  for (; it != fs::recursive_directory_iterator(); ++it) {
    paths.insert(it->path());
    struct stat status {};
    if (lstat(it->path().c_str(), &status) != 0 || status.st_dev != rootStatus.st_dev ||
        it->path() == kDestination) {
      it.disable_recursion_pending();
    }
  }
  return paths;
}

void CheckNothingOutsideTheDestination() {
  for (const fs::path& path : Walk()) {
    if (world.count(path) == 0 && path != kDestination && !IsBelow(path, kDestination)) {
      Broken("created outside the destination: " + path.string());
    }
  }
}

std::uint32_t Le32(const std::uint8_t* at) {
  return std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16 |
         std::uint32_t{at[3]} << 24;
}

// (CRC-32, uncompressed size) of every record in the archive that states them: central
// directory entries, local headers and data descriptors, wherever they are found.
std::set<std::pair<std::uint32_t, std::uint32_t>> RecordedFiles(const std::uint8_t* data, std::size_t size) {
  struct Record {
    std::uint32_t signature;
    std::size_t crc;  // offsets of the CRC and the uncompressed size
    std::size_t length;
  };
  const Record records[] = {{0x02014b50, 16, 24}, {0x04034b50, 14, 22}, {0x08074b50, 4, 12}};
  std::set<std::pair<std::uint32_t, std::uint32_t>> files;
  for (std::size_t at = 0; at + 4 <= size; ++at) {
    for (const Record& record : records) {
      if (Le32(data + at) == record.signature && at + record.length + 4 <= size) {
        files.insert({Le32(data + at + record.crc), Le32(data + at + record.length)});
      }
    }
  }
  return files;
}

// The listed names are wide text decoded from the archive; the file system takes UTF-8.
std::string Utf8(const std::wstring& text) {
  std::string out;
  for (const wchar_t c : text) {
    const auto code = static_cast<std::uint32_t>(c);
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | code >> 6);
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | code >> 12);
      out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | code >> 18);
      out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return out;
}

void CheckExtractedFile(const std::wstring& listed,
                        const std::set<std::pair<std::uint32_t, std::uint32_t>>& recorded) {
  Check(listed.find(L'\0') == std::wstring::npos, "a listed name holds a zero byte");
  const fs::path path = Utf8(listed);
  Check(IsBelow(path, kDestination), "listed outside the destination: " + path.string());
  Check(fs::is_regular_file(fs::symlink_status(path)), "listed but not a file: " + path.string());
  std::ifstream in(path, std::ios::binary);
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Check(!in.bad(), "cannot read back " + path.string());
  const auto crc = static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size())));
  const auto length = static_cast<std::uint32_t>(content.size());
  // 0xFFFFFFFF: the size is in a ZIP64 field.
  Check(recorded.count({crc, length}) != 0 || recorded.count({crc, 0xFFFFFFFFu}) != 0,
        "extracted file differs from every entry of the archive: " + path.string());
}

void Prepare() {
  std::error_code ignored;
  fs::remove_all(kTop, ignored);
  fs::create_directories(kDestination);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  platform::InitProcessLocale();
  const std::string mountPoint = fs::canonical("/proc/self/exe").parent_path() / "unzip_fuzz.root";
  std::error_code ignored;
  fs::create_directories(mountPoint, ignored);
  if (!fuzzsupport::EnterConfinedRoot(*argc, *argv, mountPoint)) {
    std::fprintf(stderr, "unzip_fuzz: no closed world to extract in; refusing to run\n");
    std::exit(1);
  }
  Prepare();
  std::ofstream(kArchive).close();
  world = Walk();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Prepare();
  {
    std::ofstream archive(kArchive, std::ios::binary | std::ios::trunc);
    archive.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::vector<std::wstring> files;
  const bool extracted = Unzip::ExtractZipFiles(kArchive.wstring(), kWideDestination, files);
  CheckNothingOutsideTheDestination();
  if (extracted) {
    const auto recorded = RecordedFiles(data, size);
    for (const std::wstring& file : files) CheckExtractedFile(file, recorded);
  }
  return 0;
}
