// A launcher folder for the exchange tests: the probe program, the CA files beside it,
// its own log, registry and os-release (on Windows: the machine's registry and caption).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/comm/StoredPolicy.h"
#include "tests/support/LauncherFolder.h"
#include "tests/support/LoopbackSocket.h"
#include "tests/support/PolicyServer.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestSupport.h"

namespace commtest {

#ifdef _WIN32
inline const char kProbe[] = "comm_probe.exe";
#else
inline const char kProbe[] = "comm_probe";
#endif

// The caption of the system the probe reports: on Linux the one each folder's os-release
// gives; Windows reports its own (WMI), which the test learns from wmic.
std::string SystemCaption(const std::string& linuxCaption);

class LauncherFolder : public testsupport::LauncherFolder {
 public:
  explicit LauncherFolder(const std::string& caption = "Debian GNU/Linux 12 (bookworm)") {
    Install(std::string("tests/") + kProbe);
    AddLogger();
    Policy().Prepare();
    testsupport::WriteFile(OsRelease(), "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"" + caption + "\"\n");
  }

  std::string Log() const { return *this / "launcher.log"; }
  std::string OsRelease() const { return *this / "os-release"; }
  std::string RegistryRoot() const { return *this / "registry"; }
  // The CA file index the channel remembered.
  StoredPolicy Policy() const { return StoredPolicy(RegistryRoot()); }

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
    argv.push_back(*this / kProbe);
    argv.insert(argv.end(), args.begin(), args.end());
    return testsupport::RunProcess(argv, env);
  }
};

// A TCP socket listening on a free loopback port. The kernel completes connections to
// it, but nothing is ever read or written: a peer that accepts and stays silent.
class LoopbackListener {
 public:
  LoopbackListener() {
    testsupport::LoopbackSocket socket = testsupport::OpenLoopbackSocket(16, true);
    fd_ = std::move(socket.fd);
    port_ = socket.port;
  }
  ~LoopbackListener() { Close(); }
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  int Port() const { return port_; }
  bool ConnectionArrived() const { return testsupport::TakeWaitingConnection(fd_); }
  // After this the port refuses connections.
  void Close() { fd_.Reset(); }

 private:
  testsupport::LoopbackSocketHandle fd_;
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
  std::string value =
      output.substr(at + key.size(), end == std::string::npos ? std::string::npos : end - at - key.size());
  // A Windows program's standard output ends its lines with "\r\n".
  if (!value.empty() && value.back() == '\r') value.pop_back();
  return value;
}

}  // namespace commtest
