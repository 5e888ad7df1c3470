// An X server of the test program's own (Xvfb), for GUI tests that need a screen unlike the
// shared one: larger, or with another scale factor set for the toolkit.
#pragma once

#include <memory>
#include <string>

namespace testsupport {

class ChildProcess;

class PrivateXServer {
 public:
  // Starts Xvfb with one screen of the geometry ("2560x1600x24") on a display number it
  // finds free itself, and waits until the server takes connections. Display() is empty
  // when it could not start.
  explicit PrivateXServer(const std::string& geometry);
  // Ends the server.
  ~PrivateXServer();
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;

  // ":N", the value for DISPLAY.
  const std::string& Display() const { return display_; }

 private:
  std::unique_ptr<ChildProcess> server_;
  std::string display_;
};

}  // namespace testsupport
