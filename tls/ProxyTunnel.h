// The CONNECT exchange with an HTTP proxy, on a socket already connected to it: asks for
// a tunnel to host:port (with Basic credentials when the route has any) and reads the
// proxy's answer up to the end of its header, all before the deadline. After Open the
// socket carries the tunnel, and nothing of what came through it has been read.
#pragma once

#include <cstddef>
#include <string>

#include "platform/sockets.h"
#include "tls/ProxyRoute.h"

class ProxyTunnel {
 public:
  enum class Outcome {
    Open,       // a 2xx answer: the tunnel stands
    Refused,    // any other status (Status())
    NoAnswer,   // the proxy closed, failed or stayed silent before its header was in
    BadAnswer,  // not an HTTP answer, or a header longer than kMaxAnswer
  };

  // More than any proxy's answer header needs.
  static constexpr std::size_t kMaxAnswer = 16 * 1024;

  ProxyTunnel(const platform::Socket& socket, platform::Deadline deadline)
      : socket_(socket), deadline_(deadline) {}

  Outcome Open(const std::string& host, int port, const ProxyRoute& route);
  // The status of the answer; 0 before one was read.
  int Status() const { return status_; }

 private:
  // One line of the answer, without its line end; false when the proxy gave none.
  bool _ReadLine(std::string& line, bool& tooLong);

  const platform::Socket& socket_;
  platform::Deadline deadline_;
  std::size_t answerBytes_ = 0;
  int status_ = 0;
};
