// Finds the installed tool's executable and reads its version resource.
#pragma once

#include <string>

#include "platform/paths.h"

class FileChecker {
 public:
  bool CheckBinary(std::string& path);
  bool GetVersionUptoPatch(std::string& version);
  bool GetVersionUptoPatchImp(std::string& version);

  // The product's folder below the 32-bit programs folder, and its executable.
  const std::wstring productFolder =
      std::wstring(L"Orvanta") + platform::kPathSeparator + L"Orvanta Zentrivo";
  const std::wstring executableName = L"OrvantaZentrivo.exe";
};
