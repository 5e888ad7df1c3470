/*
 * Provides TCP over IPv4 with blocking semantics bounded by steady-clock deadlines, built on
 * non-blocking sockets. Create opens the descriptor, Connect and the transfer calls return 0 or an
 * errno value, and every wait goes through WaitUntil, which polls until the Deadline.
 * SocketSession blocks SIGPIPE on the calling thread for its lifetime and sends use MSG_NOSIGNAL.
 * LookupHost and DottedAddress turn text into the HostAddress that Connect takes.
 */
#include "platform/sockets.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/linux/unique_fd.h"

namespace platform {

// Exported so callers can compare a returned error with the timeout code.
const int kSocketTimedOut = ETIMEDOUT;

struct Socket::Native {
  UniqueFd fd;
};

namespace {

constexpr std::chrono::milliseconds kDefaultTimeout{30000};

// The time left, rounded up to whole milliseconds so a wait never ends early; 0 when
// the deadline has passed.
int MillisecondsLeft(Deadline deadline) {
  // 1.2 ms left gives 2, not 1; a span beyond INT_MAX milliseconds is capped to fit poll.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) return 0;
  return static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), INT_MAX));
}

}  // namespace

std::chrono::milliseconds SocketTimeout() {
  // "5000" gives 5 s; an empty value, "abc", "5s", "0", "-1" or more than 24 hours give the 30 s
  // default.
  const char* text = std::getenv("ZENTRIVO_SOCKET_TIMEOUT_MS");
  if (text == nullptr || *text == '\0') return kDefaultTimeout;
  char* end = nullptr;
  const long long value = std::strtoll(text, &end, 10);
  if (*end != '\0' || value <= 0 || value > 24LL * 3600 * 1000) return kDefaultTimeout;
  return std::chrono::milliseconds(value);
}

SocketSession::SocketSession() {
  sigset_t pipeOnly;
  sigemptyset(&pipeOnly);
  sigaddset(&pipeOnly, SIGPIPE);
  sigset_t previous;
  // Only SIGPIPE is added, and whether it was blocked before is noted; if the call fails, started_
  // stays false and the destructor does nothing.
  if (pthread_sigmask(SIG_BLOCK, &pipeOnly, &previous) != 0) return;
  hadPipeBlocked_ = sigismember(&previous, SIGPIPE) == 1;
  started_ = true;
}

SocketSession::~SocketSession() {
  // A block that was already in place is kept, so nested sessions leave the signal to the
  // outermost one.
  if (!started_ || hadPipeBlocked_) return;
  // Swallow a broken-pipe signal raised while blocked, then unblock it again.
  sigset_t pipeOnly;
  sigemptyset(&pipeOnly);
  sigaddset(&pipeOnly, SIGPIPE);
  sigset_t pending;
  sigemptyset(&pending);
  // A SIGPIPE pending now is taken with a zero wait; otherwise unblocking would deliver it, and
  // its default action ends the process.
  if (sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
    const timespec noWait{0, 0};
    while (sigtimedwait(&pipeOnly, nullptr, &noWait) == -1 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_UNBLOCK, &pipeOnly, nullptr);
}

int LookupHost(const std::string& name, HostAddress& host) {
  addrinfo hints{};
  // IPv4 only, and only the first answer is used.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int error = getaddrinfo(name.c_str(), nullptr, &hints, &found);
  // The code is getaddrinfo's own EAI value, not an errno value.
  if (error != 0) return error;
  const auto* first = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  host.family = AF_INET;
  host.address = first->sin_addr.s_addr;
  freeaddrinfo(found);
  return 0;
}

HostAddress DottedAddress(const std::string& text) {
  in_addr parsed{};
  // Unparsable text yields kNoAddress, which Connect refuses with EADDRNOTAVAIL.
  return {AF_INET, inet_aton(text.c_str(), &parsed) != 0 ? parsed.s_addr : kNoAddress};
}

Socket::Socket() : native_(std::make_unique<Native>()) {}

Socket::~Socket() = default;

SocketHandle Socket::Handle() const { return native_->fd.Get(); }

bool Socket::IsOpen() const { return native_->fd.IsOpen(); }

void Socket::Close() { native_->fd.Reset(); }

int Socket::Create() {
  // An open socket is closed first, so Create can be called again for a new attempt.
  Close();
  native_->fd.Reset(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  return native_->fd.IsOpen() ? 0 : errno;
}

int Socket::Connect(const HostAddress& host, int port, Deadline deadline) {
  if (!native_->fd.IsOpen()) return EBADF;
  if (host.family != AF_INET || host.address == kNoAddress) return EADDRNOTAVAIL;
  if (port < 0 || port > 65535) return EINVAL;
  // A deadline already passed fails before any connect attempt.
  if (MillisecondsLeft(deadline) == 0) return ETIMEDOUT;
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_addr.s_addr = host.address;
  target.sin_port = htons(static_cast<std::uint16_t>(port));
  if (connect(native_->fd.Get(), reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) return 0;
  // A non-blocking connect normally answers EINPROGRESS; writability then means the attempt ended,
  // and SO_ERROR tells whether it succeeded (0) or why not.
  if (errno != EINPROGRESS) return errno;
  if (const int error = WaitUntil(SocketWait::Writable, deadline)) return error;
  int error = 0;
  socklen_t length = sizeof error;
  if (getsockopt(native_->fd.Get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
  return error;
}

int Socket::WaitUntil(SocketWait what, Deadline deadline) const {
  if (!native_->fd.IsOpen()) return EBADF;
  pollfd entry{native_->fd.Get(), static_cast<short>(what == SocketWait::Readable ? POLLIN : POLLOUT), 0};
  for (;;) {
    const int left = MillisecondsLeft(deadline);
    if (left == 0) return ETIMEDOUT;
    const int ready = poll(&entry, 1, left);
    // Any revents, POLLERR or POLLHUP included, counts as ready; the following call reports the
    // actual error.
    if (ready > 0) return 0;
    if (ready < 0 && errno != EINTR) return errno;
    // Nothing yet (or a signal): the loop looks at the clock again.
  }
}

int Socket::SendAll(const char* data, std::size_t size, Deadline deadline) const {
  std::size_t sent = 0;
  while (sent < size) {
    const ssize_t n = send(native_->fd.Get(), data + sent, size - sent, MSG_NOSIGNAL);
    // A partial send advances and loops; EAGAIN waits for writability within the same deadline.
    if (n >= 0) {
      sent += static_cast<std::size_t>(n);
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (const int error = WaitUntil(SocketWait::Writable, deadline)) return error;
    } else if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

int Socket::Receive(char* buffer, std::size_t size, std::size_t& received, Deadline deadline) const {
  received = 0;
  for (;;) {
    // Returns after the first successful recv, which may fill less than size; 0 bytes means the
    // peer closed.
    const ssize_t n = recv(native_->fd.Get(), buffer, size, 0);
    if (n >= 0) {
      received = static_cast<std::size_t>(n);
      return 0;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (const int error = WaitUntil(SocketWait::Readable, deadline)) return error;
    } else if (errno != EINTR) {
      return errno;
    }
  }
}

}  // namespace platform
