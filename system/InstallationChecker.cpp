/*
 * Implements the checker interface by forwarding to its own FileChecker; CreateInstallationChecker
 * makes each one on the heap, and Release deletes it.
 */
#include "system/InstallationChecker.h"

void InstallationChecker::Release() { delete this; }

bool InstallationChecker::CheckBinary(std::string& path) { return fileChecker_.CheckBinary(path); }

bool InstallationChecker::GetVersionUptoPatch(std::string& version) {
  return fileChecker_.GetVersionUptoPatch(version);
}

IInstallationChecker* CreateInstallationChecker() { return new InstallationChecker(); }
