// A launcher folder for the exchange tests: the probe program, the CA files beside it,
// its own log, registry and os-release.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/LauncherFolder.h"
#include "tests/support/PolicyServer.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestSupport.h"

namespace commtest {

class LauncherFolder : public testsupport::LauncherFolder {
 public:
  explicit LauncherFolder(const std::string& caption = "Debian GNU/Linux 12 (bookworm)") {
    Install("tests/comm_probe");
    AddLogger();
    testsupport::MakeFolders(RegistryKeyFolder());
    testsupport::WriteFile(OsRelease(), "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"" + caption + "\"\n");
  }

  std::string Log() const { return *this / "launcher.log"; }
  std::string OsRelease() const { return *this / "os-release"; }
  std::string RegistryRoot() const { return *this / "registry"; }
  std::string RegistryKeyFolder() const { return RegistryRoot() + "/SOFTWARE/Orvanta Zentrivo"; }
  std::string PolicyFile() const { return RegistryKeyFolder() + "/Policy"; }

  int LogLines(const std::string& text) const { return testsupport::CountLinesContaining(Log(), text); }

  // Runs the probe from here, so the channel finds its CA files beside the program. A
  // prefix (e.g. setpriv and its options) runs the probe through another program.
  testsupport::ProcessResult Run(const std::vector<std::string>& args,
                                 std::vector<std::string> env = {},
                                 const std::vector<std::string>& prefix = {}) const {
    env.push_back("ZENTRIVO_LOG_FILE=" + Log());
    env.push_back("ZENTRIVO_REGISTRY_ROOT=" + RegistryRoot());
    env.push_back("ZENTRIVO_OS_RELEASE=" + OsRelease());
    std::vector<std::string> argv = prefix;
    argv.push_back(*this / "comm_probe");
    argv.insert(argv.end(), args.begin(), args.end());
    return testsupport::RunProcess(argv, env);
  }
};

// A TCP socket listening on a free loopback port. The kernel completes connections to
// it, but nothing is ever read or written: a peer that accepts and stays silent.
class LoopbackListener {
 public:
  LoopbackListener() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd_, 16) != 0 || getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("cannot listen on loopback");
    }
    port_ = ntohs(address.sin_port);
  }
  ~LoopbackListener() { Close(); }
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  int Port() const { return port_; }
  bool ConnectionArrived() const {
    const int connection = accept(fd_, nullptr, nullptr);
    if (connection >= 0) close(connection);
    return connection >= 0;
  }
  // After this the port refuses connections.
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// The value of "name=" in the probe's output, or "<missing>".
inline std::string Field(const std::string& output, const std::string& name) {
  const std::string key = name + "=";
  std::size_t at = output.rfind("\n" + key);
  if (at == std::string::npos) {
    if (output.compare(0, key.size(), key) != 0) return "<missing>";
    at = 0;
  } else {
    at += 1;
  }
  const std::size_t end = output.find('\n', at);
  return output.substr(at + key.size(), end == std::string::npos ? std::string::npos : end - at - key.size());
}

}  // namespace commtest
