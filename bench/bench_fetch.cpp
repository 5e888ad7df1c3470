// bench_fetch <url> <file>: one download attempt; prints the status, exits 0 on success.
#include <cstdio>

#include "download/FileDownloader.h"
#include "platform/codepage.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_fetch <url> <file>\n");
    return 2;
  }
  platform::InitProcessLocale();
  int reports = 0;
  const int status = FileDownloader::FetchToFile(
      argv[1], argv[2], [&reports](std::int32_t, bool& stop) {
        ++reports;
        stop = false;
      },
      [] { return false; });
  std::printf("status %d, %d progress reports\n", status, reports);
  return status == 0 ? 0 : 1;
}
