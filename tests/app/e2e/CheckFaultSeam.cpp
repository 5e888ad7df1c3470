// Linked into the launcher of the end-to-end tests only. Nothing real makes the
// installation check throw (every service it calls catches its own failures), so the
// tests ask for it: ZENTRIVO_TEST_FAILING_CHECKS=N makes the first N installation checks
// of the process throw after their pause.
#include <atomic>
#include <cstdlib>
#include <stdexcept>

void CheckFaultSeam() {
  static std::atomic<int> checks{0};
  const char* failing = std::getenv("ZENTRIVO_TEST_FAILING_CHECKS");
  if (failing != nullptr && checks++ < std::atoi(failing)) {
    throw std::runtime_error("installation check failed on request of the test");
  }
}
