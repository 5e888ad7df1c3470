// A small HTTP server on 127.0.0.1 (an ephemeral port) written on plain Winsock, for the
// internet client's tests. Each connection gets the reply its request path names:
//   /body/<n>   200 with Content-Length n and n bytes of a pattern, then close
//   /missing    404 without Content-Length, then close
//   /silent     nothing at all until the server stops
//   /stall/<n>  200 announcing 2n bytes, n of them, then nothing until the server stops
#pragma once

#include <winsock2.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

class LoopbackHttpServer {
 public:
  LoopbackHttpServer();
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  std::wstring Url(const std::string& path) const;
  static char PatternByte(std::size_t at) { return static_cast<char>('a' + at % 26); }

 private:
  void AcceptLoop();
  void Serve(SOCKET client);

  SOCKET listener_ = INVALID_SOCKET;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  std::vector<std::thread> connections_;
};
