// The reference policy server (tools/policy_server) run as a child process, and the test
// certificates it serves, made by the openssl CLI.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace testsupport {

// Makes the test certificates (tools/policy_server/make_test_certs.sh) into folder:
// ca.crt, other-ca.crt and the server pairs localhost, cn-extra-label, cn-case,
// san-only, expired, other-ca-localhost (.crt/.key). Throws when the script fails.
void MakeTestCertificates(const std::string& folder);

class PolicyServer {
 public:
  // Starts the server on a free loopback port with the pair certName.crt/.key from
  // certFolder, the key settings of this build, and any extra options (faults, answer).
  PolicyServer(const std::string& certFolder, const std::string& certName,
               const std::vector<std::string>& options = {});
  ~PolicyServer();
  PolicyServer(const PolicyServer&) = delete;
  PolicyServer& operator=(const PolicyServer&) = delete;

  int Port() const { return port_; }
  // One JSON line per request received: head, path, body, plain_hex.
  std::vector<std::string> Requests() const;

 private:
  TempDir folder_;
  pid_t pid_ = -1;
  int port_ = 0;
};

// The reference server's own key derivation for this build's settings, in hex.
std::string PolicyServerKeyHex();

// Runs the probe program build/tests/comm_probe from a copy in folder (beside whatever
// CA files the caller put there), so the channel finds its CA files beside the program.
// A prefix (e.g. setpriv and its options) runs the probe through another program.
ProcessResult RunProbeFrom(const std::string& folder, const std::vector<std::string>& args,
                           const std::vector<std::string>& extraEnv = {},
                           const std::vector<std::string>& prefix = {});

}  // namespace testsupport
