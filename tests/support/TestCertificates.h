// Certificate sets made by the openssl CLI through the scripts of the source tree, once
// per test program, in a folder that lives as long as the program.
#pragma once

#include <string>

namespace testsupport {

// The folder the script (a path below the source folder) filled when called with it as
// its one argument; the first call runs it. The folder is readable by everyone, so
// that probes started as another user can read it too. Throws when the script fails.
const std::string& MadeOnce(const std::string& script);

// The policy-server set (tools/policy_server/make_test_certs.sh): ca.crt, other-ca.crt
// and the server pairs localhost, cn-extra-label, cn-case, san-only, expired,
// other-ca-localhost (.crt/.key).
const std::string& TestCertificates();

}  // namespace testsupport
