// Runs the revocation check of a certificate from wherever it is copied, so the CRL files
// and the download program beside it are the launcher's. Prints "result=N".
//   revocation_probe CERT.pem
// On Linux the machine's session list is replaced by one active session of the caller's
// user, so the download program is started as that user; Windows has its own.
#include <exception>
#include <iostream>
#include <vector>

#include "platform/codepage.h"
#include "platform/sessions.h"
#include "tests/support/ProbeDeadline.h"
#include "tests/tls/OpenSSLMgrTestAccess.h"

int main(int argc, char** argv) {
  platform::InitProcessLocale();
  testsupport::EndProgramAfter(60);
  if (argc != 2) {
    std::cerr << "usage: revocation_probe CERT.pem\n";
    return 2;
  }
#ifndef _WIN32
  platform::SetSessionSource([](std::vector<platform::SessionInfo>& sessions) {
    sessions = {{"probe", getuid(), true}};
    return 0;
  });
#endif
  try {
    OpenSSLMgr channel;
    OpenSSLMgrTestAccess::SetServerCert(channel, argv[1]);
    std::cout << "result=" << OpenSSLMgrTestAccess::CheckRevocation(channel) << std::endl;
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 3;
  }
  return 0;
}
