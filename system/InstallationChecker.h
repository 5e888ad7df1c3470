// The installation checker: forwards to its FileChecker.
#pragma once

#include "system/FileChecker.h"
#include "system/IInstallationChecker.h"

class InstallationChecker : public IInstallationChecker {
 public:
  void Release() override;
  bool CheckBinary(std::string& path) override;
  bool GetVersionUptoPatch(std::string& version) override;

 private:
  FileChecker fileChecker_;
};
