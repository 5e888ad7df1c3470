#include "tests/support/PolicyServer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace testsupport {
namespace {

const char kPython[] = "/usr/bin/python3";

std::string ServerScript() { return SourceDir() + "/tools/policy_server/policy_server.py"; }

bool WaitExited(pid_t pid, std::chrono::milliseconds limit) {
  return WaitFor(
      [pid] {
        int status = 0;
        return waitpid(pid, &status, WNOHANG) == pid;
      },
      limit);
}

}  // namespace

void MakeTestCertificates(const std::string& folder) {
  const ProcessResult made =
      RunProcess({"bash", SourceDir() + "/tools/policy_server/make_test_certs.sh", folder});
  if (made.exitCode != 0) throw std::runtime_error("make_test_certs.sh failed: " + made.output);
}

PolicyServer::PolicyServer(const std::string& certFolder, const std::string& certName,
                           const std::vector<std::string>& options) {
  const std::string portFile = folder_ / "port";
  std::vector<std::string> argv = {kPython, ServerScript(),
                                   "--cert", certFolder + "/" + certName + ".crt",
                                   "--key", certFolder + "/" + certName + ".key",
                                   "--port", "0", "--port-file", portFile,
                                   "--cmake-cache", BuildDir() + "/CMakeCache.txt",
                                   "--record", folder_ / "requests.jsonl"};
  argv.insert(argv.end(), options.begin(), options.end());
  std::vector<char*> args;
  for (std::string& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string output = folder_ / "server.out";
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  const int rc = posix_spawn(&pid_, kPython, &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start the policy server");
  if (!WaitFor([&] { return ReadFile(portFile).find('\n') != std::string::npos; },
               std::chrono::seconds(20))) {
    throw std::runtime_error("policy server did not start: " + ReadFile(output));
  }
  port_ = std::stoi(ReadFile(portFile));
}

PolicyServer::~PolicyServer() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  if (!WaitExited(pid_, std::chrono::seconds(5))) {
    kill(pid_, SIGKILL);
    WaitExited(pid_, std::chrono::seconds(5));
  }
}

std::vector<std::string> PolicyServer::Requests() const {
  return ReadLines(folder_ / "requests.jsonl");
}

std::string PolicyServerKeyHex() {
  const ProcessResult key = RunProcess(
      {kPython, ServerScript(), "--print-key", "--cmake-cache", BuildDir() + "/CMakeCache.txt"});
  if (key.exitCode != 0) throw std::runtime_error("policy server key: " + key.output);
  return key.output.substr(0, key.output.find('\n'));
}

ProcessResult RunProbeFrom(const std::string& folder, const std::vector<std::string>& args,
                           const std::vector<std::string>& extraEnv,
                           const std::vector<std::string>& prefix) {
  const std::string probe = folder + "/comm_probe";
  CopyFile(BuildDir() + "/tests/comm_probe", probe);
  CopyFile(BuildDir() + "/libLogger.so", folder + "/libLogger.so");
  std::vector<std::string> argv = prefix;
  argv.push_back(probe);
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProcess(argv, extraEnv);
}

}  // namespace testsupport
