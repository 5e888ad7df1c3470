#include "tests/support/PrivateXServer.h"

#include <chrono>
#include <exception>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace testsupport {

PrivateXServer::PrivateXServer(const std::string& geometry) {
  ChildProcess::Options options;
  options.keepStderr = true;  // only the display number comes through the pipe
  try {
    // -displayfd: the server picks a free display and writes its number once it takes
    // connections.
    server_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"Xvfb", "-displayfd", "1", "-screen", "0", geometry,
                                 "-nolisten", "tcp"},
        options);
  } catch (const std::exception&) {
    return;
  }
  const auto number = server_->WaitForLine("", std::chrono::seconds(20));
  if (number && !number->empty()) display_ = ":" + *number;
}

PrivateXServer::~PrivateXServer() = default;

}  // namespace testsupport
