// A TCP socket bound to a free port on the loopback address, for test peers that play a
// server themselves or need a port nobody listens on.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <stdexcept>

#include "platform/linux/unique_fd.h"

namespace testsupport {

struct LoopbackSocket {
  platform::UniqueFd fd;
  int port = 0;
};

// Listening with the backlog given, or only bound when it is 0; extraFlags are socket()
// type flags such as SOCK_NONBLOCK. Throws when the socket cannot be had.
inline LoopbackSocket OpenLoopbackSocket(int backlog, int extraFlags = 0) {
  LoopbackSocket result;
  result.fd.Reset(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | extraFlags, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  const int fd = result.fd.Get();
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      (backlog > 0 && listen(fd, backlog) != 0) ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("cannot open a socket on loopback");
  }
  result.port = ntohs(address.sin_port);
  return result;
}

}  // namespace testsupport
