// A probe program never outlives its test: it ends itself after a time limit, whatever it
// is waiting for (header-only, as the probes link no test support).
#pragma once

#ifdef _WIN32
#include <chrono>
#include <cstdlib>
#include <thread>
#else
#include <unistd.h>
#endif

namespace testsupport {

// Ends the program after `seconds`: by SIGALRM on Linux, with exit code 142 (128 + SIGALRM)
// on Windows, which has no alarm.
inline void EndProgramAfter(unsigned seconds) {
#ifdef _WIN32
  std::thread([seconds] {
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    std::_Exit(142);
  }).detach();
#else
  alarm(seconds);
#endif
}

}  // namespace testsupport
