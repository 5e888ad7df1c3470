// Whether the tool is installed, and which version.
#pragma once

#include <string>

class IInstallationChecker {
 public:
  virtual ~IInstallationChecker() = default;
  // Destroys the object and frees its memory.
  virtual void Release() = 0;
  // True when the tool's executable exists; path then holds it, otherwise it is empty.
  virtual bool CheckBinary(std::string& path) = 0;
  // True when the installed tool's version could be read; version then holds
  // "major.minor.patch", otherwise it keeps what it held.
  virtual bool GetVersionUptoPatch(std::string& version) = 0;
};

// A new checker; the caller disposes of it with Release().
IInstallationChecker* CreateInstallationChecker();
