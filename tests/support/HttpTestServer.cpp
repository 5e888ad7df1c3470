/*
 * Starts the Python HTTP test script as a child process and learns its port from the first "PORT "
 * line the script prints. GeneratedByte gives the body bytes as (i * 7 + 3) % 256, so the tests
 * can predict them.
 */
#include "tests/support/HttpTestServer.h"

#include <chrono>
#include <stdexcept>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

namespace testsupport {
namespace {

ChildProcess::Options ServerOptions() {
  ChildProcess::Options options;
  options.inputPipe = true;
  // The port line is read from standard output before the constructor returns, so the child's
  // stderr is left alone.
  options.keepStderr = true;  // nobody reads the pipe once the port is known
  return options;
}

}  // namespace

HttpTestServer::HttpTestServer(const std::string& root, int holdSeconds)
    : server_({"/usr/bin/python3", SourceDir() + "/tools/http_test_server.py", "--root", root, "--hold",
               std::to_string(holdSeconds), "--exit-on-stdin-eof"},
              ServerOptions()) {
  // For example, the line "PORT 8123" yields port 8123; substr(5) skips the five characters of
  // "PORT ".
  const auto line = server_.WaitForLine("PORT ", std::chrono::seconds(10));
  // When no such line comes within 10 seconds, the exception carries what the child printed.
  if (!line) throw std::runtime_error("the test server did not start: " + server_.Output());
  port_ = std::stoi(line->substr(5));
}

HttpTestServer::~HttpTestServer() = default;

std::string HttpTestServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

// Since 7 is odd, any 256 consecutive bytes are all different; for example, i = 0 gives 3 and i =
// 37 gives 262 % 256 = 6.
unsigned char GeneratedByte(std::size_t i) { return static_cast<unsigned char>((i * 7 + 3) % 256); }

std::string GeneratedBytes(std::size_t count) {
  std::string bytes(count, '\0');
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>(GeneratedByte(i));
  return bytes;
}

}  // namespace testsupport
