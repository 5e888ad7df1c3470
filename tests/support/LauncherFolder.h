// A temporary launcher folder: copies of programs of the build, with libLogger.so and CA
// files beside them as a test needs. Programs look for both in their own folder.
#pragma once

#include <string>

#include "tests/support/TestSupport.h"

namespace testsupport {

class LauncherFolder {
 public:
  // An empty folder, readable by everyone like an installed program's folder, so that a
  // probe started as another user runs from it too.
  LauncherFolder();

  const std::string& Path() const { return folder_.Path(); }
  std::string operator/(const std::string& name) const { return folder_ / name; }

  // Copies a program of the build (a path below the build folder) into the folder,
  // under its own name unless another is given, and returns its new path.
  std::string Install(const std::string& buildPath, const std::string& name = "") const;
  // The logging library of the build.
  void AddLogger() const;
  // A CA certificate of the test set (TestCertificates) under the name given.
  void AddCa(const std::string& caName = "ca", const std::string& asName = "ca.crt") const;

 private:
  TempDir folder_;
};

}  // namespace testsupport
