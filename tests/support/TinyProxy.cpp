#include "tests/support/TinyProxy.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace testsupport {
namespace {

const char kTinyproxy[] = "/usr/bin/tinyproxy";

// A loopback port nobody listens on right now. Another program may take it before the
// proxy does; the caller then tries again.
int UnusedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  const bool ok = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  if (fd >= 0) close(fd);
  if (!ok) throw std::runtime_error("no free loopback port");
  return ntohs(address.sin_port);
}

bool Exited(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, WNOHANG) == pid;
}

}  // namespace

TinyProxy::TinyProxy(const Settings& settings) {
  if (access(kTinyproxy, X_OK) != 0) {
    throw std::runtime_error("tinyproxy is not installed (scripts/install-deps.sh installs it)");
  }
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (Start(settings)) return;
  }
  throw std::runtime_error("tinyproxy did not start: " + LogText());
}

TinyProxy::~TinyProxy() { Stop(); }

bool TinyProxy::Start(const Settings& settings) {
  port_ = UnusedPort();
  std::string config = "Port " + std::to_string(port_) +
                       "\nListen 127.0.0.1\nAllow 127.0.0.1\nTimeout 30\nMaxClients 50\n"
                       "LogLevel Info\nLogFile \"" + (folder_ / "tinyproxy.log") + "\"\n";
  if (settings.onlyConnectPort != 0) config += "ConnectPort " + std::to_string(settings.onlyConnectPort) + "\n";
  if (!settings.user.empty()) config += "BasicAuth " + settings.user + " " + settings.password + "\n";
  const std::string configFile = folder_ / "tinyproxy.conf";
  WriteFile(configFile, config);
  WriteFile(folder_ / "tinyproxy.log", "");

  std::vector<std::string> argv = {kTinyproxy, "-d", "-c", configFile};
  std::vector<char*> args;
  for (std::string& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string output = folder_ / "tinyproxy.out";
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  const int rc = posix_spawn(&pid_, kTinyproxy, &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start tinyproxy");

  bool exited = false;
  const bool listening = WaitFor(
      [&] {
        exited = Exited(pid_);
        return exited || LogText().find("Accepting connections") != std::string::npos;
      },
      std::chrono::seconds(20));
  if (listening && !exited) return true;
  if (exited) pid_ = -1;  // most likely the port was taken meanwhile
  Stop();
  return false;
}

void TinyProxy::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  if (!WaitFor([this] { return Exited(pid_); }, std::chrono::seconds(5))) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  pid_ = -1;
}

std::string TinyProxy::Address() const { return "127.0.0.1:" + std::to_string(port_); }

int TinyProxy::Requests(const std::string& requestLineStart) const {
  return CountLinesContaining(folder_ / "tinyproxy.log", "): " + requestLineStart);
}

std::string TinyProxy::LogText() const { return ReadFile(folder_ / "tinyproxy.log"); }

}  // namespace testsupport
