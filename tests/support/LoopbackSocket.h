// A TCP socket bound to a free port on the loopback address, for test peers that play a
// server themselves or need a port nobody listens on.
#pragma once

#include <string>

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
  bool IsOpen() const { return socket_ != kNone; }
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

// For peers that serve connections one byte at a time (blocking sockets).
// Whether the socket has something to read (a connection, bytes, or the peer's close)
// within the time given.
bool WaitReadable(const LoopbackSocketHandle& socket, int milliseconds);
// The next connection of a listening socket; not open when accept fails.
LoopbackSocketHandle AcceptConnection(const LoopbackSocketHandle& listening);
// One byte; false at the peer's close or an error.
bool ReceiveByte(const LoopbackSocketHandle& connection, char& byte);
// Sends the text, ignoring a peer that has gone (never a signal).
void SendText(const LoopbackSocketHandle& connection, const std::string& text);

}  // namespace testsupport
