// The local HTTP test server (tools/http_test_server.py) on a free loopback port, for
// the life of the object. See the script for the paths it answers.
#pragma once

#include <string>

#include "tests/support/ChildProcess.h"

namespace testsupport {

class HttpTestServer {
 public:
  // root: the folder behind /file/; hold: how long slow and silent answers last at most.
  explicit HttpTestServer(const std::string& root = ".", int holdSeconds = 120);
  ~HttpTestServer();
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  int Port() const { return port_; }
  // "http://127.0.0.1:<port>" followed by the path.
  std::string Url(const std::string& path) const;

 private:
  // Its standard input stays open while it serves: the server ends when it closes.
  ChildProcess server_;
  int port_ = 0;
};

// Byte i of the server's generated bodies.
unsigned char GeneratedByte(std::size_t i);
std::string GeneratedBytes(std::size_t count);

}  // namespace testsupport
