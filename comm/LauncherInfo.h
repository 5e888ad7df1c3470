// The policy server's answer as the process handler keeps it.
#pragma once

#include <string>

struct LauncherInfo {
  std::string version;  // latest product version text
  std::string url;      // installer archive URL
  std::string hash;     // Base64 of the archive's SHA-256 digest
};
