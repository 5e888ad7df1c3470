// The version reader (PE version resource, ELF package note) on any file content, and
// the root-block query on any block. The content is served from a memory file through
// its /proc/self/fd path, as a file on disk would be.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/file_version.h"

namespace {

int memoryFile = -1;
std::wstring memoryPath;

void Check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
  }
}

// A synthesized block for an ELF note is this size; a PE block is read from the file.
constexpr std::uint32_t kNoteBlockSize = 92;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  memoryFile = memfd_create("version-fuzz", 0);
  Check(memoryFile >= 0, "no memory file");
  const std::string path = "/proc/self/fd/" + std::to_string(memoryFile);
  memoryPath.assign(path.begin(), path.end());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Check(ftruncate(memoryFile, 0) == 0 && pwrite(memoryFile, data, size, 0) == static_cast<ssize_t>(size),
        "cannot fill the memory file");

  int error = 0;
  const std::uint32_t blockSize = platform::GetFileVersionInfoSize(memoryPath, error);
  Check((blockSize == 0) == (error != 0), "a size without success, or an error with a size");
  if (blockSize != 0) {
    Check(blockSize <= size || blockSize == kNoteBlockSize, "a block larger than the file");
    std::vector<unsigned char> block(blockSize, 0);
    Check(platform::GetFileVersionInfo(memoryPath, blockSize, block.data(), error),
          "the block went away between the two reads");
    platform::FixedFileInfo info;
    platform::VerQueryRootValue(block.data(), blockSize, info, error);
  }

  platform::FixedFileInfo info;
  if (platform::VerQueryRootValue(data, static_cast<std::uint32_t>(size), info, error)) {
    Check(info.signature == 0xFEEF04BD, "fixed file information without its signature");
  }
  return 0;
}
