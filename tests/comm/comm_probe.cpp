// Runs one piece of the policy exchange from wherever it is copied, so the channel finds
// the CA files the test put beside it. Prints "name=value" lines.
//   comm_probe request URL                   COMM::RequestLauncherInfo against URL
//   comm_probe channel HOST PORT PATH        OpenSSLMgr step by step, posting to PATH; also
//                                            prints how long the channel object lived
//   comm_probe exchange HOST PORT PATH BODY  COMM::_RequestAndResponseWithSSL
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <chrono>
#include <iostream>
#include <string>

#include "comm/COMM.h"
#include "platform/codepage.h"
#include "platform/sockets.h"
#include "tests/support/ProbeDeadline.h"
#include "tls/OpenSSLMgr.h"

namespace {

class ProbeCOMM : public COMM {
 public:
  explicit ProbeCOMM(const std::string& url) { serverAddress = url; }
  using COMM::_RequestAndResponseWithSSL;
};

int Request(const std::string& url) {
  ProbeCOMM comm(url);
  LauncherInfo info;
  const bool ok = comm.RequestLauncherInfo(info);
  std::cout << "result=" << ok << "\nversion=" << info.version << "\nurl=" << info.url
            << "\nhash=" << info.hash << std::endl;
  return 0;
}

void ChannelSteps(const std::string& host, int port, const std::string& path) {
  OpenSSLMgr channel;
  const int connected = channel.Connect(host, port);
  std::cout << "connect=" << connected << std::endl;
  if (connected != eNetSuccess) return;
  const int verified = channel.Verify_Certificate(host);
  std::cout << "verify=" << verified << std::endl;
  if (verified != eNetSuccess) return;
  const std::string request = "POST " + path + " HTTP/1.1\r\nHost: " + host +
                              "\r\nContent-Length: 0\r\nConnection: Close\r\n\r\n";
  const bool sent = channel.Send(request);
  std::cout << "send=" << sent << std::endl;
  if (!sent) return;
  std::string reply;
  const bool received = channel.Recv(reply);
  channel.Close();
  std::cout << "recv=" << received << "\nreply_bytes=" << reply.size() << "\nreply_end="
            << (reply.size() >= 4 ? reply.substr(reply.size() - 4) : reply) << std::endl;
}

int Channel(const std::string& host, int port, const std::string& path) {
  platform::SocketSession sockets;
  const auto start = std::chrono::steady_clock::now();
  ChannelSteps(host, port, path);
  const auto lived = std::chrono::steady_clock::now() - start;
  std::cout << "elapsed_ms=" << std::chrono::duration_cast<std::chrono::milliseconds>(lived).count()
            << std::endl;
  return 0;
}

int Exchange(const std::string& host, int port, const std::string& path, const std::string& body) {
  ProbeCOMM comm("");
  std::string reply = "untouched";
  const bool ok = comm._RequestAndResponseWithSSL(host, path, port, body, reply);
  std::cout << "result=" << ok << "\nbody=" << reply << std::endl;
  return 0;
}

// A probe never outlives its test, nor takes the machine's memory, whatever a server
// sends it (the sanitizers reserve terabytes of address space for their shadow memory,
// and watch the heap themselves).
void LimitThisProcess() {
  testsupport::EndProgramAfter(120);
#ifndef _WIN32
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  const rlimit addressSpace{1UL << 30, 1UL << 30};
  setrlimit(RLIMIT_AS, &addressSpace);
#endif
#endif
}

}  // namespace

int main(int argc, char** argv) {
  platform::InitProcessLocale();
  LimitThisProcess();
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "request" && argc == 3) return Request(argv[2]);
  if (mode == "channel" && argc == 5) return Channel(argv[2], std::stoi(argv[3]), argv[4]);
  if (mode == "exchange" && argc == 6) return Exchange(argv[2], std::stoi(argv[3]), argv[4], argv[5]);
  std::cerr << "usage: comm_probe request URL | channel HOST PORT PATH | exchange HOST PORT PATH BODY\n";
  return 2;
}
