// The local HTTP test server (tools/http_test_server.py) on a free loopback port, for
// the life of the object. See the script for the paths it answers.
#pragma once

#include <sys/types.h>

#include <string>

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
  void Stop();

  pid_t pid_ = -1;
  int input_ = -1;   // the server's standard input: it ends when this closes
  int output_ = -1;  // the server's standard output, where it told its port
  int port_ = 0;
};

// Byte i of the server's generated bodies.
unsigned char GeneratedByte(std::size_t i);
std::string GeneratedBytes(std::size_t count);

}  // namespace testsupport
