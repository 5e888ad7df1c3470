/*
 * Fills a temporary folder with copies of build outputs, the logging library and test CA
 * certificates. Each copy is placed beside the others, where the programs look for them.
 */
#include "tests/support/LauncherFolder.h"

#include <sys/stat.h>

#include <filesystem>

#include "tests/support/TestCertificates.h"

namespace testsupport {

// Mode 0755 lets other users enter and read the folder.
LauncherFolder::LauncherFolder() { chmod(folder_.Path().c_str(), 0755); }

std::string LauncherFolder::Install(const std::string& buildPath, const std::string& name) const {
  // With no name given, "probes/run_probe" is installed as "run_probe".
  const std::string target =
      folder_ / (name.empty() ? std::filesystem::path(buildPath).filename().string() : name);
  CopyFile(BuildDir() + "/" + buildPath, target);
  // The copy is made executable for everyone, whatever mode the copy itself leaves.
  chmod(target.c_str(), 0755);
  return target;
}

#ifdef _WIN32
void LauncherFolder::AddLogger() const { CopyFile(BuildDir() + "/Logger.dll", folder_ / "Logger.dll"); }
#else
void LauncherFolder::AddLogger() const { CopyFile(BuildDir() + "/libLogger.so", folder_ / "libLogger.so"); }
#endif

void LauncherFolder::AddCa(const std::string& caName, const std::string& asName) const {
  // With the defaults, TestCertificates()/ca.crt is copied in as ca.crt.
  CopyFile(TestCertificates() + "/" + caName + ".crt", folder_ / asName);
}

}  // namespace testsupport
