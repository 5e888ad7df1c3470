// The reference policy server (tools/policy_server) run as a child process.
#pragma once

#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

namespace testsupport {

class PolicyServer {
 public:
  // Starts the server on a free loopback port with the pair certName.crt/.key from
  // certFolder, the key settings of this build, and any extra options (faults, answer).
  PolicyServer(const std::string& certFolder, const std::string& certName,
               const std::vector<std::string>& options = {});
  PolicyServer(const PolicyServer&) = delete;
  PolicyServer& operator=(const PolicyServer&) = delete;

  int Port() const { return port_; }
  // One JSON line per request received: head, path, body, plain_hex.
  std::vector<std::string> Requests() const;

 private:
  TempDir folder_;  // its output and its record of requests
  ChildProcess server_;
  int port_ = 0;
};

// The reference server's own key derivation for this build's settings, in hex.
std::string PolicyServerKeyHex();

}  // namespace testsupport
