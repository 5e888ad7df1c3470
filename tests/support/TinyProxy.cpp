/*
 * Runs tinyproxy as a child process on a fresh loopback port with a configuration and a log kept
 * in its own temporary folder. The constructor makes up to five attempts, each on a new port, and
 * an attempt counts as started once the log shows "Accepting connections" while the process is
 * still alive. Requests and LogText read that same log afterwards, and destroying the object stops
 * the child and removes the folder.
 */
#include "tests/support/TinyProxy.h"

#include <chrono>
#include <memory>
#include <stdexcept>
#include <vector>

#include "tests/support/LoopbackSocket.h"

namespace testsupport {
namespace {

const char kTinyproxy[] = "/usr/bin/tinyproxy";

// A loopback port nobody listens on right now. Another program may take it before the
// proxy does; the caller then tries again.
int UnusedPort() { return OpenLoopbackSocket(0).port; }

}  // namespace

TinyProxy::TinyProxy(const Settings& settings) {
  // Without the program at this fixed path the constructor throws at once rather than retrying.
  if (!FileExists(kTinyproxy)) {
    throw std::runtime_error("tinyproxy is not installed (scripts/install-deps.sh installs it)");
  }
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (Start(settings)) return;
  }
  // The message carries the log of the last attempt only, since each attempt empties the log
  // first.
  throw std::runtime_error("tinyproxy did not start: " + LogText());
}

TinyProxy::~TinyProxy() = default;

bool TinyProxy::Start(const Settings& settings) {
  port_ = UnusedPort();
  // Listen and Allow keep the proxy on loopback; with port 40123 the first line reads "Port
  // 40123".
  std::string config = "Port " + std::to_string(port_) +
                       "\nListen 127.0.0.1\nAllow 127.0.0.1\nTimeout 30\nMaxClients 50\n"
                       "LogLevel Info\nLogFile \"" + (folder_ / "tinyproxy.log") + "\"\n";
  if (settings.onlyConnectPort != 0) config += "ConnectPort " + std::to_string(settings.onlyConnectPort) + "\n";
  if (!settings.user.empty()) config += "BasicAuth " + settings.user + " " + settings.password + "\n";
  const std::string configFile = folder_ / "tinyproxy.conf";
  WriteFile(configFile, config);
  // The log is emptied before each start so a line left by an earlier attempt cannot satisfy the
  // wait below.
  WriteFile(folder_ / "tinyproxy.log", "");

  ChildProcess::Options options;
  options.outputFile = folder_ / "tinyproxy.out";
  // -d keeps tinyproxy in the foreground, so the child is the proxy itself and its exit can be
  // observed.
  process_ = std::make_unique<ChildProcess>(std::vector<std::string>{kTinyproxy, "-d", "-c", configFile},
                                            options);
  bool exited = false;
  const bool listening = WaitFor(
      [&] {
        // A zero wait checks for exit without blocking; a proxy that ended ends the wait early.
        exited = process_->WaitExit(std::chrono::milliseconds(0)).has_value();
        return exited || LogText().find("Accepting connections") != std::string::npos;
      },
      std::chrono::seconds(20));
  if (listening && !exited) return true;
  // Most likely the port was taken meanwhile.
  process_.reset();
  return false;
}

std::string TinyProxy::Address() const { return "127.0.0.1:" + std::to_string(port_); }

int TinyProxy::Requests(const std::string& requestLineStart) const {
  // Log lines are matched on "): " followed by the text, so "CONNECT localhost:443" counts lines
  // containing "): CONNECT localhost:443".
  return CountLinesContaining(folder_ / "tinyproxy.log", "): " + requestLineStart);
}

std::string TinyProxy::LogText() const { return ReadFile(folder_ / "tinyproxy.log"); }

}  // namespace testsupport
