// The channel through an HTTP proxy: the probe program with the user's proxy setting,
// against tinyproxy and the reference policy server on loopback, and against proxies
// played by the test itself where tinyproxy would never misbehave.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/comm/CommTestSupport.h"
#include "tests/support/LoopbackSocket.h"
#include "tests/support/TinyProxy.h"
#include "tests/tls/UserProxy.h"

namespace {

using commtest::Field;
using commtest::LauncherFolder;
using testsupport::PolicyServer;
using testsupport::ProcessResult;
using testsupport::LoopbackSocketHandle;
using testsupport::TinyProxy;
using tlstest::UserProxy;

struct TrustingFolder : LauncherFolder {
  TrustingFolder() { AddCa("ca", "zentrivo-ca.crt"); }
};

ProcessResult RunChannel(const LauncherFolder& app, int port, const UserProxy& proxy) {
  return app.Run({"channel", "localhost", std::to_string(port), "/channel/policy"}, proxy.Env());
}

ProcessResult RunRequest(const LauncherFolder& app, int port, const UserProxy& proxy) {
  return app.Run({"request", "https://localhost:" + std::to_string(port) + "/channel/policy"}, proxy.Env());
}

std::string Connect(int port) { return "CONNECT localhost:" + std::to_string(port) + " "; }

std::string LogOf(const LauncherFolder& app) { return testsupport::ReadFile(app.Log()); }

TEST(ProxyChannel, ThePolicyExchangeRunsThroughTheProxysTunnel) {
  TrustingFolder app;
  PolicyServer server(testsupport::TestCertificates(), "localhost");
  TinyProxy proxy;
  const ProcessResult run = RunRequest(app, server.Port(), UserProxy("http://" + proxy.Address()));
  EXPECT_EQ(Field(run.output, "result"), "1") << run.output << LogOf(app);
  EXPECT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(proxy.Requests(Connect(server.Port())), 1) << proxy.LogText();
  EXPECT_EQ(app.LogLines("Connecting through proxy " + proxy.Address()), 1) << LogOf(app);
}

TEST(ProxyChannel, CredentialsReachTheProxyAndNoLog) {
  struct Case {
    const char* name;
    std::string userInfo;  // as written in the proxy address
    std::string result;
    int refusals;
    int status;
  };
  // tinyproxy takes letters, digits, "-", "." and "_" in credentials; the decoding of
  // other characters is shown against the played proxy below. It answers wrong
  // credentials with 401, missing ones with 407.
  const Case cases[] = {
      {"right, partly percent-encoded", "tunnel-user:s3cr%2Eet-pw", "1", 0, 0},
      {"wrong password", "tunnel-user:wrong-pw", "0", 5, 401},
      {"none", "", "0", 5, 407},
  };
  for (const Case& c : cases) {
    TrustingFolder app;
    PolicyServer server(testsupport::TestCertificates(), "localhost");
    TinyProxy proxy({0, "tunnel-user", "s3cr.et-pw"});
    const std::string address = c.userInfo.empty() ? proxy.Address() : c.userInfo + "@" + proxy.Address();
    const ProcessResult run = RunRequest(app, server.Port(), UserProxy("http://" + address));
    EXPECT_EQ(Field(run.output, "result"), c.result) << c.name << "\n" << run.output << LogOf(app);
    EXPECT_EQ(app.LogLines("Proxy refused the tunnel"), c.refusals) << c.name << "\n" << LogOf(app);
    EXPECT_EQ(app.LogLines("Proxy refused the tunnel, status: " + std::to_string(c.status)), c.refusals) << c.name;
    const std::string log = LogOf(app);
    for (const char* secret : {"tunnel-user", "s3cr", "wrong-pw", "dHVubmVs"}) {
      EXPECT_EQ(log.find(secret), std::string::npos) << c.name << ": " << secret << " in\n" << log;
      EXPECT_EQ(run.output.find(secret), std::string::npos) << c.name << ": " << secret;
    }
  }
}

TEST(ProxyChannel, AProxyThatDeniesTheTunnelFailsTheConnectStep) {
  TrustingFolder app;
  PolicyServer server(testsupport::TestCertificates(), "localhost");
  TinyProxy proxy({1, "", ""});  // CONNECT only to port 1
  const ProcessResult run = RunChannel(app, server.Port(), UserProxy(proxy.Address()));
  EXPECT_EQ(Field(run.output, "connect"), "3") << run.output;
  EXPECT_EQ(app.LogLines("Proxy refused the tunnel, status: 403"), 1) << LogOf(app);
  EXPECT_EQ(app.LogLines("SSL connect Error"), 0);
  EXPECT_EQ(proxy.Requests(Connect(server.Port())), 1);
  EXPECT_TRUE(server.Requests().empty());
}

TEST(ProxyChannel, HostsNamedInNoProxyAreReachedDirectly) {
  struct Case {
    std::string noProxy;
    bool direct;
  };
  TinyProxy proxy;
  PolicyServer server(testsupport::TestCertificates(), "localhost");
  const Case cases[] = {
      {"localhost", true},
      {"example.test, .LOCALHOST", true},
      {"localhost:" + std::to_string(server.Port()), true},
      {"localhost:1", false},
      {"host", false},
  };
  int throughProxy = 0;
  for (const Case& c : cases) {
    TrustingFolder app;
    const ProcessResult run = RunChannel(app, server.Port(), UserProxy(proxy.Address(), c.noProxy));
    EXPECT_EQ(Field(run.output, "recv"), "1") << c.noProxy << "\n" << run.output << LogOf(app);
    EXPECT_EQ(app.LogLines("Connecting through proxy"), c.direct ? 0 : 1) << c.noProxy;
    if (!c.direct) ++throughProxy;
    EXPECT_EQ(proxy.Requests("CONNECT "), throughProxy) << c.noProxy;
  }
}

TEST(ProxyChannel, ProxiesThisChannelCannotUseFailWithoutGoingDirect) {
  struct Case {
    std::string proxy;
    std::string logLine;
  };
  const Case cases[] = {
      {"https://127.0.0.1:3128", "Proxy scheme is not supported: https"},
      {"SOCKS5h://user:hidden-pw@127.0.0.1:1080", "Proxy scheme is not supported: socks5h"},
      {"http://user:hidden-pw@:3128", "Proxy setting is not usable"},
      {"http://127.0.0.1:99999", "Proxy setting is not usable"},
      {"user:hidden-pw://x@127.0.0.1:3128", "Proxy setting is not usable"},
  };
  PolicyServer server(testsupport::TestCertificates(), "localhost");
  for (const Case& c : cases) {
    TrustingFolder app;
    const ProcessResult run = RunChannel(app, server.Port(), UserProxy(c.proxy));
    EXPECT_EQ(Field(run.output, "connect"), "3") << c.proxy << "\n" << run.output;
    EXPECT_EQ(app.LogLines(c.logLine), 1) << c.proxy << "\n" << LogOf(app);
    EXPECT_EQ(LogOf(app).find("hidden-pw"), std::string::npos) << c.proxy;
  }
  EXPECT_TRUE(server.Requests().empty()) << "nothing went to the server directly";
}

// A proxy played by the test: every connection gets the request head it sent recorded,
// then the scripted answer, and is then closed, or held open until the proxy goes.
class PlayedProxy {
 public:
  PlayedProxy(std::string answer, bool hold) : answer_(std::move(answer)), hold_(hold) {
    testsupport::LoopbackSocket socket = testsupport::OpenLoopbackSocket(8);
    listener_ = std::move(socket.fd);
    port_ = socket.port;
    thread_ = std::thread([this] { Serve(); });
  }
  ~PlayedProxy() {
    stop_ = true;
    thread_.join();
  }
  PlayedProxy(const PlayedProxy&) = delete;
  PlayedProxy& operator=(const PlayedProxy&) = delete;

  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
  std::vector<std::string> Heads() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return heads_;
  }

 private:
  bool Readable(const LoopbackSocketHandle& socket) const {
    while (!stop_) {
      if (testsupport::WaitReadable(socket, 50)) return true;
    }
    return false;
  }

  void Serve() {
    while (Readable(listener_)) {
      LoopbackSocketHandle connection = testsupport::AcceptConnection(listener_);
      if (!connection.IsOpen()) continue;
      std::string head;
      char c = 0;
      while (head.find("\r\n\r\n") == std::string::npos && Readable(connection) &&
             testsupport::ReceiveByte(connection, c)) {
        head.push_back(c);
      }
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        heads_.push_back(head);
      }
      testsupport::SendText(connection, answer_);
      if (hold_) held_.push_back(std::move(connection));
    }
  }

  const std::string answer_;
  const bool hold_;
  LoopbackSocketHandle listener_;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::vector<LoopbackSocketHandle> held_;  // closed when the proxy goes
  mutable std::mutex mutex_;
  std::vector<std::string> heads_;
  std::thread thread_;
};

TEST(ProxyChannel, TheTunnelIsAskedForWithTheDecodedCredentials) {
  TrustingFolder app;
  PlayedProxy proxy("HTTP/1.1 407 Proxy Authentication Required\r\n\r\n", false);
  // user "zu ser", password "p@ss:w/rd%"
  const ProcessResult run =
      RunChannel(app, 443, UserProxy("http://zu%20ser:p%40ss%3Aw%2Frd%25@" + proxy.Address()));
  EXPECT_EQ(Field(run.output, "connect"), "3") << run.output;
  ASSERT_EQ(proxy.Heads().size(), 1u);
  EXPECT_EQ(proxy.Heads()[0],
            "CONNECT localhost:443 HTTP/1.1\r\nHost: localhost:443\r\n"
            "Proxy-Authorization: Basic enUgc2VyOnBAc3M6dy9yZCU=\r\n\r\n");
  EXPECT_EQ(app.LogLines("Proxy refused the tunnel, status: 407"), 1) << LogOf(app);
}

TEST(ProxyChannel, AProxyThatDoesNotAnswerAsHttpFailsTheConnectStep) {
#ifdef _WIN32
  // Under Wine each of the 16 KiB single-byte reads of the endless header is a call into
  // the wine server: about 3 s in all, so the limit leaves room for that.
  constexpr long kLimitMs = 6000;
#else
  constexpr long kLimitMs = 800;
#endif
  struct Case {
    const char* name;
    std::string answer;
    bool hold;
    std::string logLine;
    bool atTheLimit;
  };
  const Case cases[] = {
      {"closes at once", "", false, "Proxy did not answer", false},
      {"stays silent", "", true, "Proxy did not answer", true},
      {"never ends its header", "HTTP/1.1 200 Connection established\r\nVia: x\r\n", true,
       "Proxy did not answer", true},
      {"closes inside its header", "HTTP/1.1 200 Connection established\r\nVia: x\r\n", false,
       "Proxy did not answer", false},
      {"speaks something else", "SSH-2.0-OpenSSH_9.2\r\n\r\n", false, "Proxy answer is not HTTP", false},
      {"a status that is no number", "HTTP/1.1 2O0 OK\r\n\r\n", false, "Proxy answer is not HTTP", false},
      {"a header without end", "HTTP/1.1 200 OK\r\nX: " + std::string(20000, 'a'), true,
       "Proxy answer is not HTTP", false},
      {"a redirect", "HTTP/1.1 302 Found\r\nLocation: http://elsewhere/\r\n\r\n", true,
       "Proxy refused the tunnel, status: 302", false},
      {"an interim answer only", "HTTP/1.1 100 Continue\r\n\r\n", true, "Proxy refused the tunnel, status: 100",
       false},
  };
  for (const Case& c : cases) {
    TrustingFolder app;
    PlayedProxy proxy(c.answer, c.hold);
    const ProcessResult run =
        RunChannel(app, 443, UserProxy(proxy.Address(), "", {"ZENTRIVO_SOCKET_TIMEOUT_MS=" + std::to_string(kLimitMs)}));
    EXPECT_EQ(Field(run.output, "connect"), "3") << c.name << "\n" << run.output;
    EXPECT_EQ(app.LogLines(c.logLine), 1) << c.name << "\n" << LogOf(app);
    EXPECT_EQ(app.LogLines("SSL connect Error"), 0) << c.name;
    const long elapsed = std::stol(Field(run.output, "elapsed_ms"));
    if (c.atTheLimit) {
      EXPECT_GE(elapsed, kLimitMs) << c.name;
      EXPECT_LT(elapsed, kLimitMs + 700) << c.name;
    } else {
      EXPECT_LT(elapsed, kLimitMs) << c.name;
    }
  }
}

TEST(ProxyChannel, AProxyThatIsNotThereFailsTheConnect) {
  commtest::LoopbackListener gone;
  gone.Close();
  TrustingFolder app;
  const ProcessResult run = RunChannel(app, 443, UserProxy("127.0.0.1:" + std::to_string(gone.Port())));
  EXPECT_EQ(Field(run.output, "connect"), "3") << run.output;
  EXPECT_EQ(app.LogLines("Connecting through proxy"), 1) << LogOf(app);
  EXPECT_EQ(app.LogLines("connect() Error"), 1) << LogOf(app);
}

}  // namespace
