/*
 * Runs the policy server script with a certificate pair and this build's CMake cache. The server
 * prints its port, writes its output to server.out, and records each request in requests.jsonl,
 * all inside the object's TempDir. The constructor's use of folder_ in server_'s initializer
 * depends on folder_ being declared first, so it is built first. PolicyServerKeyHex runs the same
 * script once with --print-key.
 */
#include "tests/support/PolicyServer.h"

#include <chrono>
#include <stdexcept>

namespace testsupport {
namespace {

const char kPython[] = "/usr/bin/python3";

std::string ServerScript() { return SourceDir() + "/tools/policy_server/policy_server.py"; }

std::vector<std::string> ServerCommand(const TempDir& folder, const std::string& certFolder,
                                       const std::string& certName, const std::vector<std::string>& options) {
  // "--port 0" lets the server choose a free port, which the constructor reads back.
  std::vector<std::string> argv = {kPython, ServerScript(),
                                   "--cert", certFolder + "/" + certName + ".crt",
                                   "--key", certFolder + "/" + certName + ".key",
                                   "--port", "0",
                                   "--cmake-cache", BuildDir() + "/CMakeCache.txt",
                                   "--record", folder / "requests.jsonl"};
  // Extra options go after the fixed ones.
  argv.insert(argv.end(), options.begin(), options.end());
  return argv;
}

ChildProcess::Options OutputInto(const TempDir& folder) {
  ChildProcess::Options options;
  // The output goes to a file rather than a pipe, and Output() is used only in the start failure
  // message.
  options.outputFile = folder / "server.out";
  return options;
}

}  // namespace

PolicyServer::PolicyServer(const std::string& certFolder, const std::string& certName,
                           const std::vector<std::string>& options)
    : server_(ServerCommand(folder_, certFolder, certName, options), OutputInto(folder_)) {
  // It tells its port once it listens.
  const auto line = server_.WaitForLine("PORT ", std::chrono::seconds(20));
  if (!line) throw std::runtime_error("policy server did not start: " + server_.Output());
  // "PORT 44321" gives 44321; substr(5) skips the prefix.
  port_ = std::stoi(line->substr(5));
}

std::vector<std::string> PolicyServer::Requests() const {
  // Each call rereads the record file, so the result includes every request logged so far.
  return ReadLines(folder_ / "requests.jsonl");
}

std::string PolicyServerKeyHex() {
  const ProcessResult key = RunProcess(
      {kPython, ServerScript(), "--print-key", "--cmake-cache", BuildDir() + "/CMakeCache.txt"});
  // A nonzero exit throws with the script's output as the reason.
  if (key.exitCode != 0) throw std::runtime_error("policy server key: " + key.output);
  // Only the first line is kept; with no newline, find returns npos and the whole output is kept.
  return key.output.substr(0, key.output.find('\n'));
}

}  // namespace testsupport
