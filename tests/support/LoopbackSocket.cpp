#include "tests/support/LoopbackSocket.h"

#ifdef _WIN32
#include <winsock2.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <stdexcept>

namespace testsupport {

#ifdef _WIN32
namespace {

using SocketLength = int;
using NativeSocket = SOCKET;

// The socket layer stays started for the rest of the test program.
void StartSockets() {
  // A function-local static runs WSAStartup only once. Its result is remembered, so a failed start
  // throws on every later call.
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started) throw std::runtime_error("cannot start Windows Sockets");
}

LoopbackSocketHandle NewSocket(bool nonBlocking) {
  StartSockets();
  LoopbackSocketHandle handle(static_cast<platform::SocketHandle>(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)));
  u_long on = 1;
  // Non-blocking mode is set only on a socket that was actually created.
  if (nonBlocking && static_cast<SOCKET>(handle.Get()) != INVALID_SOCKET) {
    ioctlsocket(static_cast<SOCKET>(handle.Get()), FIONBIO, &on);
  }
  return handle;
}

bool IsValid(const LoopbackSocketHandle& handle) { return static_cast<SOCKET>(handle.Get()) != INVALID_SOCKET; }

int Poll(pollfd* entry, int milliseconds) { return WSAPoll(entry, 1, milliseconds); }
constexpr int kNoSignal = 0;  // Windows raises none

}  // namespace

void LoopbackSocketHandle::Reset(platform::SocketHandle socket) {
  // The old socket is not closed when it is the one being set again.
  if (socket_ != kNone && socket_ != socket) closesocket(static_cast<SOCKET>(socket_));
  socket_ = socket;
}
#else
namespace {

using SocketLength = socklen_t;
using NativeSocket = int;

LoopbackSocketHandle NewSocket(bool nonBlocking) {
  // SOCK_CLOEXEC keeps the socket out of child processes the test starts.
  return LoopbackSocketHandle(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0), 0));
}

bool IsValid(const LoopbackSocketHandle& handle) { return handle.IsOpen(); }

int Poll(pollfd* entry, int milliseconds) { return poll(entry, 1, milliseconds); }
constexpr int kNoSignal = MSG_NOSIGNAL;

}  // namespace
#endif

LoopbackSocket OpenLoopbackSocket(int backlog, bool nonBlocking) {
  LoopbackSocket result;
  result.fd = NewSocket(nonBlocking);
  // The zeroed address leaves port 0, so bind picks a free port.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  SocketLength length = sizeof address;
  const auto handle = static_cast<NativeSocket>(result.fd.Get());
  // The conditions short-circuit: an invalid socket is never bound, and a backlog of 0 skips
  // listen, leaving a bound port nobody listens on. When the exception is thrown, result is
  // destroyed and closes the socket.
  if (!IsValid(result.fd) || bind(handle, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      (backlog > 0 && listen(handle, backlog) != 0) ||
      getsockname(handle, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("cannot open a socket on loopback");
  }
  // getsockname reports the chosen port in network byte order.
  result.port = ntohs(address.sin_port);
  return result;
}

bool TakeWaitingConnection(const LoopbackSocketHandle& listening) {
  // On a non-blocking socket, accept fails at once when nothing is waiting, which is the false
  // case.
  const NativeSocket connection = accept(static_cast<NativeSocket>(listening.Get()), nullptr, nullptr);
#ifdef _WIN32
  if (connection == INVALID_SOCKET) return false;
  closesocket(connection);
#else
  if (connection < 0) return false;
  close(connection);
#endif
  return true;
}

bool WaitReadable(const LoopbackSocketHandle& socket, int milliseconds) {
  pollfd entry{};
  entry.fd = static_cast<NativeSocket>(socket.Get());
  entry.events = POLLIN;
  // Poll returns 0 on timeout and -1 on error; both give false.
  return Poll(&entry, milliseconds) > 0;
}

LoopbackSocketHandle AcceptConnection(const LoopbackSocketHandle& listening) {
  const NativeSocket connection = accept(static_cast<NativeSocket>(listening.Get()), nullptr, nullptr);
  LoopbackSocketHandle owned(connection);
  // A failed accept leaves a handle that is not open.
  if (!IsValid(owned)) owned.Reset();
  return owned;
}

bool ReceiveByte(const LoopbackSocketHandle& connection, char& byte) {
  // recv returns 0 at an orderly close and -1 on error; neither is 1.
  return recv(static_cast<NativeSocket>(connection.Get()), &byte, 1, 0) == 1;
}

void SendText(const LoopbackSocketHandle& connection, const std::string& text) {
  // kNoSignal stops a send to a closed peer from raising SIGPIPE on Linux. The result of send is
  // not checked.
  send(static_cast<NativeSocket>(connection.Get()), text.data(), static_cast<int>(text.size()), kNoSignal);
}

}  // namespace testsupport
