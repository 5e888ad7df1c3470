// TCP sockets (the stand-in for Windows Sockets 2.2: WSAStartup, gethostbyname,
// inet_addr, socket, connect).
//
// Unlike plain Winsock, every socket here has bounded waits: connecting, sending and
// receiving each give up after SocketTimeout() (30 s; $ZENTRIVO_SOCKET_TIMEOUT_MS sets
// another value in milliseconds), and the blocked call then fails as a network error of
// that step. A peer that accepts and never answers cannot block its caller for ever.
//
// Results are 0 or an errno value (for look-ups, an EAI_* code).
#pragma once

#include <signal.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace platform {

std::chrono::milliseconds SocketTimeout();

// The start-up of the socket layer for the calling thread, for as long as the object
// lives. A write to a connection the peer has closed reports EPIPE to the writer
// instead of ending the process with a signal.
class SocketSession {
 public:
  SocketSession();
  ~SocketSession();
  SocketSession(const SocketSession&) = delete;
  SocketSession& operator=(const SocketSession&) = delete;
  bool Started() const { return started_; }

 private:
  bool started_ = false;
  bool hadPipeBlocked_ = false;
};

// An IPv4 address in network byte order.
struct HostAddress {
  int family = 0;
  std::uint32_t address = 0;
};

// Name look-up (gethostbyname): the first IPv4 address of the name.
int LookupHost(const std::string& name, HostAddress& host);

// Dotted text to an IPv4 address (inet_addr); the address is kNoAddress when the text
// is not one, and connecting to it fails.
inline constexpr std::uint32_t kNoAddress = 0xFFFFFFFFu;
HostAddress DottedAddress(const std::string& text);

// One TCP socket, closed when the object goes.
class Socket {
 public:
  Socket() = default;
  ~Socket() { Close(); }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  int Create();
  // Connects to an address (network byte order) and port within SocketTimeout(), and
  // bounds later sends and receives the same way.
  int Connect(const HostAddress& host, int port);
  int Handle() const { return fd_; }
  bool IsOpen() const { return fd_ != -1; }
  void Close();

 private:
  int fd_ = -1;
};

}  // namespace platform
