// A TCP socket bound to a free port on the loopback address, for test peers that play a
// server themselves or need a port nobody listens on.
#pragma once

#ifdef _WIN32
#include <utility>

#include "platform/sockets.h"
#else
#include "platform/linux/unique_fd.h"
#endif

namespace testsupport {

#ifdef _WIN32
// A Winsock socket, closed with its owner.
class LoopbackSocketHandle {
 public:
  LoopbackSocketHandle() = default;
  explicit LoopbackSocketHandle(platform::SocketHandle socket) : socket_(socket) {}
  ~LoopbackSocketHandle() { Reset(); }
  LoopbackSocketHandle(LoopbackSocketHandle&& other) noexcept : socket_(std::exchange(other.socket_, kNone)) {}
  LoopbackSocketHandle& operator=(LoopbackSocketHandle&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.socket_, kNone));
    return *this;
  }
  LoopbackSocketHandle(const LoopbackSocketHandle&) = delete;
  LoopbackSocketHandle& operator=(const LoopbackSocketHandle&) = delete;

  platform::SocketHandle Get() const { return socket_; }
  void Reset(platform::SocketHandle socket = kNone);

 private:
  static constexpr platform::SocketHandle kNone = -1;  // INVALID_SOCKET
  platform::SocketHandle socket_ = kNone;
};
#else
using LoopbackSocketHandle = platform::UniqueFd;
#endif

struct LoopbackSocket {
  LoopbackSocketHandle fd;
  int port = 0;
};

// Listening with the backlog given, or only bound when it is 0; non-blocking when asked.
// Throws when the socket cannot be had.
LoopbackSocket OpenLoopbackSocket(int backlog, bool nonBlocking = false);

// Takes a connection waiting on a non-blocking listening socket and closes it at once;
// false when none is waiting.
bool TakeWaitingConnection(const LoopbackSocketHandle& listening);

}  // namespace testsupport
