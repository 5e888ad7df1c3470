// An HTTP proxy (Debian's tinyproxy) run as a child process on a free loopback port, from
// a configuration made for the test, logging every request it gets.
#pragma once

#include <memory>
#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

namespace testsupport {

class TinyProxy {
 public:
  struct Settings {
    int onlyConnectPort = 0;  // when set, CONNECT to any other port is refused (403)
    std::string user;         // when set, Basic credentials are required (407 without)
    std::string password;
  };

  explicit TinyProxy(const Settings& settings);
  TinyProxy() : TinyProxy(Settings{}) {}
  ~TinyProxy();
  TinyProxy(const TinyProxy&) = delete;
  TinyProxy& operator=(const TinyProxy&) = delete;

  int Port() const { return port_; }
  // "127.0.0.1:<port>"
  std::string Address() const;
  // How many requests the proxy logged whose request line starts with the text
  // (e.g. "CONNECT localhost:443").
  int Requests(const std::string& requestLineStart) const;
  std::string LogText() const;

 private:
  bool Start(const Settings& settings);

  TempDir folder_;
  std::unique_ptr<ChildProcess> process_;  // stopped with the object
  int port_ = 0;
};

}  // namespace testsupport
