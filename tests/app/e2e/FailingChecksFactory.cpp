// Linked into the launcher of the end-to-end tests in place of the launcher's process
// handler factory. Nothing real makes the installation check throw (every service it
// calls catches its own failures), so the tests ask for it:
// ZENTRIVO_TEST_FAILING_CHECKS=N makes the first N installation checks of the process
// throw after their pause.
#include <atomic>
#include <cstdlib>
#include <stdexcept>

#include "app/IProcessHandler.h"
#include "app/ProcessHandler.h"

namespace {

bool CheckFailsOnRequest() {
  static std::atomic<int> checks{0};
  const char* failing = std::getenv("ZENTRIVO_TEST_FAILING_CHECKS");
  return failing != nullptr && checks++ < std::atoi(failing);
}

class FailingChecksProcessHandler : public ProcessHandler {
 public:
  bool CheckInstallation() override {
    const bool installed = ProcessHandler::CheckInstallation();
    if (CheckFailsOnRequest()) {
      throw std::runtime_error("installation check failed on request of the test");
    }
    return installed;
  }
};

}  // namespace

IProcessHandler* CreateProcessHandler() { return new FailingChecksProcessHandler(); }
