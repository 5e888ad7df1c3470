// bench_unzip <archive> <folder>: extracts the archive; exits 0 when all was extracted.
#include <cstdio>
#include <vector>

#include "download/Unzip.h"
#include "platform/codepage.h"
#include "system/strutils.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_unzip <archive> <folder>\n");
    return 2;
  }
  // The process locale is set before MBToWide widens the two narrow arguments.
  platform::InitProcessLocale();
  std::vector<std::wstring> files;
  const bool ok = Unzip::ExtractZipFiles(strutils::MBToWide(argv[1]), strutils::MBToWide(argv[2]), files);
  // The count of files is printed whether or not the extraction succeeded.
  std::printf("%s, %zu files\n", ok ? "extracted" : "failed", files.size());
  return ok ? 0 : 1;
}
