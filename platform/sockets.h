// TCP sockets (the stand-in for Windows Sockets 2.2: WSAStartup, gethostbyname,
// inet_addr, socket, connect).
//
// Unlike plain Winsock, a socket here never blocks: it is made non-blocking, connected
// within a deadline, and its user waits for it with WaitUntil, up to the same deadline.
// A peer that accepts and never answers, or answers a byte now and then, cannot hold its
// caller past the deadline. SocketTimeout() is the time one exchange is given (30 s;
// $ZENTRIVO_SOCKET_TIMEOUT_MS sets another value in milliseconds).
//
// Results are 0 or a system error number (on Linux an errno value, for look-ups an EAI_*
// code); kSocketTimedOut when the deadline passed.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

std::chrono::milliseconds SocketTimeout();

using Deadline = std::chrono::steady_clock::time_point;

// The result of a wait whose deadline passed.
extern const int kSocketTimedOut;

// A socket as the system's calls take it: a descriptor, or a Winsock SOCKET.
using SocketHandle = std::intptr_t;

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

enum class SocketWait { Readable, Writable };

// One TCP socket, closed when the object goes.
class Socket {
 public:
  Socket();
  ~Socket();
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  // A non-blocking TCP socket.
  int Create();
  // Connects to an address (network byte order) and port before the deadline; a deadline
  // already past dials nothing.
  int Connect(const HostAddress& host, int port, Deadline deadline);
  // Waits until the socket can be read or written (or has an error or hang-up for the next
  // call to report), or the deadline passes.
  int WaitUntil(SocketWait what, Deadline deadline) const;
  // Sends all the bytes, waiting for room until the deadline.
  int SendAll(const char* data, std::size_t size, Deadline deadline) const;
  // Takes at most size bytes once there are any, waiting until the deadline; received 0
  // means the peer closed its side.
  int Receive(char* buffer, std::size_t size, std::size_t& received, Deadline deadline) const;
  SocketHandle Handle() const;
  bool IsOpen() const;
  void Close();

 private:
  struct Native;
  std::unique_ptr<Native> native_;
};

}  // namespace platform
