#include "tests/support/PrivateXServer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/unique_fd.h"

extern char** environ;

namespace testsupport {

namespace {

// Xvfb writes its display number and a newline to this descriptor once it takes
// connections (-displayfd); end of file first means it gave up.
std::string ReadDisplayNumber(int fd) {
  std::string number;
  char c = 0;
  for (;;) {
    const ssize_t n = read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || c == '\n') break;
    number += c;
  }
  return number;
}

}  // namespace

PrivateXServer::PrivateXServer(const std::string& geometry) {
  int fds[2];
  if (pipe(fds) != 0) return;
  const platform::UniqueFd readEnd(fds[0]);
  platform::UniqueFd writeEnd(fds[1]);
  // Only the write end goes to the server.
  fcntl(readEnd.Get(), F_SETFD, FD_CLOEXEC);

  const std::string fd = std::to_string(writeEnd.Get());
  std::vector<std::string> argv = {"Xvfb",   "-displayfd", fd,    "-screen",
                                   "0",      geometry,     "-nolisten", "tcp"};
  std::vector<char*> args;
  for (std::string& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  if (posix_spawnp(&pid_, args[0], nullptr, nullptr, args.data(), environ) != 0) {
    pid_ = -1;
    return;
  }
  writeEnd.Reset();  // so that a server that dies unready gives end of file
  const std::string number = ReadDisplayNumber(readEnd.Get());
  if (!number.empty()) display_ = ":" + number;
}

PrivateXServer::~PrivateXServer() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace testsupport
