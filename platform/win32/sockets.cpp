// Windows Sockets 2.2. Waits use select: it reports a failed non-blocking connect in
// its exception set, which WSAPoll of older Windows versions never reports.
#include "platform/sockets.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace platform {

// The code that WaitUntil and Connect return when the deadline passes.
const int kSocketTimedOut = WSAETIMEDOUT;

struct Socket::Native {
  SOCKET socket = INVALID_SOCKET;
};

namespace {

// 30 seconds, used when the environment gives no usable value.
constexpr std::chrono::milliseconds kDefaultTimeout{30000};

// The time left, rounded up to whole milliseconds so a wait never ends early; 0 when
// the deadline has passed.
long MillisecondsLeft(Deadline deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) return 0;
  // long is 32-bit on Windows, so the value is capped at LONG_MAX / 1000 = 2147483 ms, about 35.8
  // minutes; WaitUntil loops, so a later deadline only takes more rounds of select.
  return static_cast<long>(std::min<std::chrono::milliseconds::rep>(left.count(), LONG_MAX / 1000));
}

int LastSocketError() { return WSAGetLastError(); }

}  // namespace

// "5000" gives 5 s; unset or empty text, text like "5s", zero, negatives and anything above 24
// hours (86400000 ms) give the 30 s default, as does a number too big for strtoll, which it
// clamps.
std::chrono::milliseconds SocketTimeout() {
  const char* text = std::getenv("ZENTRIVO_SOCKET_TIMEOUT_MS");
  if (text == nullptr || *text == '\0') return kDefaultTimeout;
  char* end = nullptr;
  const long long value = std::strtoll(text, &end, 10);
  if (*end != '\0' || value <= 0 || value > 24LL * 3600 * 1000) return kDefaultTimeout;
  return std::chrono::milliseconds(value);
}

// Windows raises no signal for a write to a closed connection; only the start-up is needed.
SocketSession::SocketSession() {
  WSADATA data;
  // Each successful WSAStartup needs one WSACleanup; started_ records whether this object owes
  // one.
  started_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

SocketSession::~SocketSession() {
  if (started_) WSACleanup();
}

// IPv4 only: takes the first address getaddrinfo returns, in network byte order, and returns
// getaddrinfo's own error code.
int LookupHost(const std::string& name, HostAddress& host) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int error = getaddrinfo(name.c_str(), nullptr, &hints, &found);
  if (error != 0) return error;
  const auto* first = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  host.family = AF_INET;
  host.address = first->sin_addr.s_addr;
  freeaddrinfo(found);
  return 0;
}

HostAddress DottedAddress(const std::string& text) {
  in_addr parsed{};
  // Text that is not a dotted IPv4 address gives kNoAddress, which Connect refuses.
  return {AF_INET, inet_pton(AF_INET, text.c_str(), &parsed) == 1 ? parsed.s_addr : kNoAddress};
}

Socket::Socket() : native_(std::make_unique<Native>()) {}

Socket::~Socket() { Close(); }

SocketHandle Socket::Handle() const { return static_cast<SocketHandle>(native_->socket); }

bool Socket::IsOpen() const { return native_->socket != INVALID_SOCKET; }

void Socket::Close() {
  if (!IsOpen()) return;
  closesocket(native_->socket);
  native_->socket = INVALID_SOCKET;
}

// Replaces any open socket; the new one is kept from child processes and is non-blocking, so later
// calls return at once and all waiting goes through WaitUntil.
int Socket::Create() {
  Close();
  SOCKET created = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (created == INVALID_SOCKET) return LastSocketError();
  u_long nonBlocking = 1;
  if (ioctlsocket(created, FIONBIO, &nonBlocking) != 0) {
    // Read before closesocket, which could change the last error.
    const int error = LastSocketError();
    closesocket(created);
    return error;
  }
  native_->socket = created;
  return 0;
}

// Checks run in this order, none of them touching the network: no socket, unusable address, port
// out of range, deadline already passed.
int Socket::Connect(const HostAddress& host, int port, Deadline deadline) {
  if (!IsOpen()) return WSAENOTSOCK;
  if (host.family != AF_INET || host.address == kNoAddress) return WSAEADDRNOTAVAIL;
  if (port < 0 || port > 65535) return WSAEINVAL;
  if (MillisecondsLeft(deadline) == 0) return WSAETIMEDOUT;
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_addr.s_addr = host.address;
  target.sin_port = htons(static_cast<u_short>(port));
  if (connect(native_->socket, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) return 0;
  const int started = LastSocketError();
  // A non-blocking connect starts with WSAEWOULDBLOCK; any other error is a real failure.
  if (started != WSAEWOULDBLOCK) return started;
  if (const int error = WaitUntil(SocketWait::Writable, deadline)) return error;
  int error = 0;
  int length = sizeof error;
  // Only SO_ERROR tells the outcome: 0 means connected, otherwise it holds the connect's own
  // error.
  if (getsockopt(native_->socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0) {
    return LastSocketError();
  }
  return error;
}

int Socket::WaitUntil(SocketWait what, Deadline deadline) const {
  if (!IsOpen()) return WSAENOTSOCK;
  for (;;) {
    const long left = MillisecondsLeft(deadline);
    if (left == 0) return WSAETIMEDOUT;
    fd_set wanted;
    fd_set failed;
    FD_ZERO(&wanted);
    FD_ZERO(&failed);
    FD_SET(native_->socket, &wanted);
    FD_SET(native_->socket, &failed);
    // E.g. 2500 ms left gives 2 s and 500000 µs.
    timeval limit{left / 1000, (left % 1000) * 1000};
    // Winsock ignores select's first argument; the socket is also in the exception set, so a
    // failed connect ends the wait too.
    const int ready = what == SocketWait::Readable ? select(0, &wanted, nullptr, &failed, &limit)
                                                   : select(0, nullptr, &wanted, &failed, &limit);
    // Ready or failed: the next call reports which.
    if (ready > 0) return 0;
    // ready == 0 means this round ran out; the loop recomputes the time left and returns
    // WSAETIMEDOUT once it is 0.
    if (ready == SOCKET_ERROR) return LastSocketError();
  }
}

// Loops until every byte is out, waiting for writability after WSAEWOULDBLOCK; a size of 0 returns
// 0 without a call, and since send takes an int length, chunks are at most INT_MAX.
int Socket::SendAll(const char* data, std::size_t size, Deadline deadline) const {
  std::size_t sent = 0;
  while (sent < size) {
    const int chunk = static_cast<int>(std::min<std::size_t>(size - sent, INT_MAX));
    const int n = send(native_->socket, data + sent, chunk, 0);
    if (n != SOCKET_ERROR) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    const int error = LastSocketError();
    if (error != WSAEWOULDBLOCK) return error;
    if (const int waited = WaitUntil(SocketWait::Writable, deadline)) return waited;
  }
  return 0;
}

// Returns after the first recv that succeeds, with however many bytes it brought; result 0 with
// received 0 means the peer closed the connection.
int Socket::Receive(char* buffer, std::size_t size, std::size_t& received, Deadline deadline) const {
  received = 0;
  const int wanted = static_cast<int>(std::min<std::size_t>(size, INT_MAX));
  for (;;) {
    const int n = recv(native_->socket, buffer, wanted, 0);
    if (n != SOCKET_ERROR) {
      received = static_cast<std::size_t>(n);
      return 0;
    }
    const int error = LastSocketError();
    if (error != WSAEWOULDBLOCK) return error;
    if (const int waited = WaitUntil(SocketWait::Readable, deadline)) return waited;
  }
}

}  // namespace platform
