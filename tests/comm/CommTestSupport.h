// A launcher folder for the exchange tests: the probe program, the CA files beside it,
// its own log, registry and os-release.
#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/LauncherFolder.h"
#include "tests/support/LoopbackSocket.h"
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
    testsupport::LoopbackSocket socket = testsupport::OpenLoopbackSocket(16, SOCK_NONBLOCK);
    fd_ = std::move(socket.fd);
    port_ = socket.port;
  }
  ~LoopbackListener() { Close(); }
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  int Port() const { return port_; }
  bool ConnectionArrived() const {
    const int connection = accept(fd_.Get(), nullptr, nullptr);
    if (connection >= 0) close(connection);
    return connection >= 0;
  }
  // After this the port refuses connections.
  void Close() { fd_.Reset(); }

 private:
  platform::UniqueFd fd_;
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
