/*
 * Runs a certificate-making script of the source tree once per script and keeps the folder it
 * filled until the program ends. The static map and its mutex are shared by every caller, and each
 * returned reference points into a folder the map owns. A run that fails throws and leaves its map
 * entry empty, so the next call with that script runs it again in a fresh folder.
 */
#include "tests/support/TestCertificates.h"

#include <sys/stat.h>

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "tests/support/TestSupport.h"

namespace testsupport {

const std::string& MadeOnce(const std::string& script) {
  static std::mutex lock;
  static std::map<std::string, std::unique_ptr<TempDir>> made;
  std::lock_guard<std::mutex> guard(lock);
  std::unique_ptr<TempDir>& folder = made[script];
  if (!folder) {
    auto fresh = std::make_unique<TempDir>();
    const ProcessResult run = RunProcess({"bash", SourceDir() + "/" + script, fresh->Path()});
    if (run.exitCode != 0) throw std::runtime_error(script + " failed: " + run.output);
    chmod(fresh->Path().c_str(), 0755);
    folder = std::move(fresh);
  }
  return folder->Path();
}

const std::string& TestCertificates() { return MadeOnce("tools/policy_server/make_test_certs.sh"); }

}  // namespace testsupport
