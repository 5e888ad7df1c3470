/*
 * Runs a test HTTP server on a loopback TCP port that Winsock picks. The constructor binds the
 * listener and starts an accepting thread, and each accepted socket gets its own thread. That
 * thread reads one request's path and writes a canned reply chosen by that path. Replies that hold
 * the connection open poll the shared stopping_ flag, which the destructor sets before closing the
 * listener. Closing the listener makes accept fail, ending the accept loop, after which every
 * connection thread is joined.
 */
#include "tests/win32/LoopbackHttpServer.h"

#include <ws2tcpip.h>

#include <chrono>
#include <cstdlib>

namespace {

// Loops because send may take only part of the buffer; on an error it stops quietly and the client
// sees a short reply.
void SendAll(SOCKET socket, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const int n = send(socket, data.data() + done, static_cast<int>(data.size() - done), 0);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

std::string ReadRequestPath(SOCKET socket) {
  std::string request;
  char buffer[1024];
  // Reads only up to the end of the headers. A closed or failing socket yields an empty path,
  // which falls through to the 404 reply.
  while (request.find("\r\n\r\n") == std::string::npos) {
    const int n = recv(socket, buffer, sizeof buffer, 0);
    if (n <= 0) return {};
    request.append(buffer, static_cast<std::size_t>(n));
  }
  // The path is the text between the first two spaces of the request line, e.g. "GET /body/10
  // HTTP/1.1" gives "/body/10".
  const std::size_t start = request.find(' ');
  const std::size_t end = request.find(' ', start + 1);
  return start == std::string::npos || end == std::string::npos ? std::string()
                                                                 : request.substr(start + 1, end - start - 1);
}

std::string Pattern(std::size_t size) {
  std::string body(size, '\0');
  for (std::size_t i = 0; i < size; ++i) body[i] = LoopbackHttpServer::PatternByte(i);
  return body;
}

// Base-10 digits after the prefix; with no digits strtoull gives 0, so "/body/" sends an empty 200
// reply.
std::size_t NumberAfter(const std::string& path, const std::string& prefix) {
  return static_cast<std::size_t>(std::strtoull(path.c_str() + prefix.size(), nullptr, 10));
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer() {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free port; getsockname reads the chosen one back.
  address.sin_port = 0;
  bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  listen(listener_, 16);
  int length = sizeof address;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
  stopping_ = true;
  closesocket(listener_);
  acceptor_.join();
  for (std::thread& connection : connections_) connection.join();
  WSACleanup();
}

std::wstring LoopbackHttpServer::Url(const std::string& path) const {
  const std::string url = "http://127.0.0.1:" + std::to_string(port_) + path;
  return std::wstring(url.begin(), url.end());
}

void LoopbackHttpServer::AcceptLoop() {
  for (;;) {
    const SOCKET client = accept(listener_, nullptr, nullptr);
    if (client == INVALID_SOCKET) return;
    // The destructor joins this thread before walking connections_, so the vector is no longer
    // growing when it is read.
    connections_.emplace_back([this, client] { Serve(client); });
  }
}

void LoopbackHttpServer::Serve(SOCKET client) {
  const std::string path = ReadRequestPath(client);
  bool holdOpen = false;
  if (path.rfind("/body/", 0) == 0) {
    const std::size_t size = NumberAfter(path, "/body/");
    SendAll(client, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size) +
                        "\r\nConnection: close\r\n\r\n" + Pattern(size));
  } else if (path.rfind("/stall/", 0) == 0) {
    const std::size_t size = NumberAfter(path, "/stall/");
    // Announces twice the bytes it sends, so a client waiting for the rest of the body has to rely
    // on its own timeout.
    SendAll(client, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(2 * size) +
                        "\r\nConnection: close\r\n\r\n" + Pattern(size));
    holdOpen = true;
  } else if (path == "/silent") {
    holdOpen = true;
  } else {
    SendAll(client, "HTTP/1.1 404 Not Found\r\nConnection: close\r\n\r\nnot here");
  }
  while (holdOpen && !stopping_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  shutdown(client, SD_SEND);
  closesocket(client);
}
