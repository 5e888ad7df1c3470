// The policy server's answer: latest version, installer archive URL and its digest.
#pragma once

#include <string>

class RESP {
 public:
  virtual ~RESP() = default;

  // Reads a "LauncherResp" document permissively (comments allowed, any root, anything
  // after the first complete value ignored). False for a syntax error, another "MSG",
  // or a member that cannot be taken as text; members are then left as they were.
  bool Parse(const std::string& text);

  std::string os;       // "OS": the server's echo of the caption sent
  std::string version;  // "ZENVER"
  std::string url;      // "URL"
  std::string hash;     // "HASH": Base64 of the archive's SHA-256 digest
};
