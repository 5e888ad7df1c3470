// bench_fetch <url> <file> [seconds]: one download attempt, given up after that many
// seconds when they are given (an endless body); prints the status, exits 0 on success.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "download/FileDownloader.h"
#include "platform/codepage.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: bench_fetch <url> <file> [seconds]\n");
    return 2;
  }
  platform::InitProcessLocale();
  using Clock = std::chrono::steady_clock;
  std::optional<Clock::time_point> giveUp;
  if (argc == 4) giveUp = Clock::now() + std::chrono::milliseconds(std::atol(argv[3]) * 1000);
  const auto due = [&giveUp] { return giveUp && Clock::now() >= *giveUp; };
  int reports = 0;
  const int status = FileDownloader::FetchToFile(
      argv[1], argv[2],
      [&reports, &due](std::int32_t, bool& stop) {
        ++reports;
        stop = due();
      },
      due);
  std::printf("status %d, %d progress reports\n", status, reports);
  return status == 0 ? 0 : 1;
}
