// A launcher folder for the exchange tests: the probe program, the CA files beside it,
// its own log, registry and os-release, and the test certificates.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/PolicyServer.h"
#include "tests/support/TestSupport.h"

namespace commtest {

class LauncherFolder {
 public:
  explicit LauncherFolder(const std::string& caption = "Debian GNU/Linux 12 (bookworm)") {
    testsupport::MakeFolders(app_.Path());
    testsupport::MakeFolders(RegistryKeyFolder());
    testsupport::WriteFile(OsRelease(), "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"" + caption + "\"\n");
  }

  const std::string& Path() const { return app_.Path(); }
  std::string Log() const { return app_ / "launcher.log"; }
  std::string OsRelease() const { return app_ / "os-release"; }
  std::string RegistryRoot() const { return app_ / "registry"; }
  std::string RegistryKeyFolder() const { return RegistryRoot() + "/SOFTWARE/Orvanta Zentrivo"; }
  std::string PolicyFile() const { return RegistryKeyFolder() + "/Policy"; }

  // Puts a CA certificate beside the program under the given name.
  void AddCa(const std::string& certFolder, const std::string& caName, const std::string& asName) {
    testsupport::CopyFile(certFolder + "/" + caName + ".crt", app_ / asName);
  }

  int LogLines(const std::string& text) const { return testsupport::CountLinesContaining(Log(), text); }

  testsupport::ProcessResult Run(const std::vector<std::string>& args,
                                 std::vector<std::string> env = {},
                                 const std::vector<std::string>& prefix = {}) const {
    env.push_back("ZENTRIVO_LOG_FILE=" + Log());
    env.push_back("ZENTRIVO_REGISTRY_ROOT=" + RegistryRoot());
    env.push_back("ZENTRIVO_OS_RELEASE=" + OsRelease());
    return testsupport::RunProbeFrom(app_.Path(), args, env, prefix);
  }

 private:
  testsupport::TempDir app_;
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

// The certificates, made once per test program.
inline const std::string& Certificates() {
  static testsupport::TempDir folder;
  static const bool made = (testsupport::MakeTestCertificates(folder.Path()), true);
  (void)made;
  return folder.Path();
}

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
