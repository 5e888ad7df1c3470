// The channel run step by step in the probe program, from a folder holding the CA files,
// against the reference policy server serving the test certificates.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/comm/CommTestSupport.h"
#include "tests/support/RootOnly.h"
#include "tests/support/WindowsSkip.h"

namespace {

using commtest::Field;
using commtest::LauncherFolder;
using testsupport::PolicyServer;
using testsupport::ProcessResult;

// Runs the probe's channel step against host and port with the fixed request path; env adds
// variables to the child's environment. Each step's result is read back by name with Field, and a
// step that was never reached reads as "<missing>".
ProcessResult RunChannel(const LauncherFolder& app, int port, const std::string& host = "localhost",
                         const std::vector<std::string>& env = {}) {
  return app.Run({"channel", host, std::to_string(port), "/channel/policy"}, env);
}

// The stored CA index as text: "0" or "1" is the position, in name order, of the CA file that last
// verified.
std::string StoredPolicy(const LauncherFolder& app) { return app.Policy().Read(); }

// The skip reason for tests that expect the probe to write the stored index.
const char kNeedsRoot[] = "writing the machine-wide registry needs root";

// A localhost certificate signed by the only CA file: every step reports 1, the reply is not
// empty, and the index of that file, 0, is stored.
TEST(Channel, TrustsCnLocalhostSignedByTheCaBesideTheProgram) {
  SKIP_UNLESS_ROOT(kNeedsRoot);
  LauncherFolder app;
  app.AddCa("ca", "zentrivo-ca.crt");
  PolicyServer server(testsupport::TestCertificates(), "localhost");
  const ProcessResult run = RunChannel(app, server.Port());
  EXPECT_EQ(Field(run.output, "connect"), "1") << run.output;
  EXPECT_EQ(Field(run.output, "verify"), "1");
  EXPECT_EQ(Field(run.output, "send"), "1");
  EXPECT_EQ(Field(run.output, "recv"), "1");
  EXPECT_NE(Field(run.output, "reply_bytes"), "0");
  EXPECT_EQ(StoredPolicy(app), "0");
  EXPECT_EQ(app.LogLines("Policy is empty"), 1);
}

TEST(Channel, RefusesCertificatesThatDoNotProveTheHost) {
  struct Case {
    const char* certificate;
    std::string connect;
    std::string verify;
    std::string logLine;
  };
  // Two kinds of refusal. Connect "1" with verify "6" means the handshake passed but the host
  // check against the common name failed. Connect "6" with verify "<missing>" means the handshake
  // itself failed, so the verify step never ran. In both, the server must receive no request.
  const Case cases[] = {
      {"cn-extra-label", "1", "6", "OpenSSLMgr::Verify_Certificate:"},
      {"cn-case", "1", "6", "not eq certificate common name"},
      {"san-only", "1", "6", "not eq certificate common name"},
      {"expired", "6", "<missing>", "SSL connect Error: [10] certificate has expired"},
      {"other-ca-localhost", "6", "<missing>", "SSL connect Error: [20] unable to get local issuer certificate"},
  };
  for (const Case& c : cases) {
    LauncherFolder app;
    app.AddCa("ca", "zentrivo-ca.crt");
    PolicyServer server(testsupport::TestCertificates(), c.certificate);
    const ProcessResult run = RunChannel(app, server.Port());
    EXPECT_EQ(Field(run.output, "connect"), c.connect) << c.certificate << "\n" << run.output;
    EXPECT_EQ(Field(run.output, "verify"), c.verify) << c.certificate;
    EXPECT_EQ(app.LogLines(c.logLine), 1) << c.certificate << "\n" << testsupport::ReadFile(app.Log());
    EXPECT_TRUE(server.Requests().empty()) << c.certificate << ": nothing was sent";
  }
}

// Neither name ends exactly in ".crt", so no CA file is found, and connect reports 6 before any
// connection reaches the listener.
TEST(Channel, WithoutCaFilesNoConnectionIsMade) {
  commtest::LoopbackListener listener;
  LauncherFolder app;  // a CA under names that do not count
  app.AddCa("ca", "ca.CRT");
  app.AddCa("ca", "ca.crt.bak");
  const ProcessResult run = RunChannel(app, listener.Port());
  EXPECT_EQ(Field(run.output, "connect"), "6") << run.output;
  EXPECT_FALSE(listener.ConnectionArrived());
}

// Files are tried in name order: a-other.crt, at index 0, fails with error 20, and b-right.crt, at
// index 1, verifies, so 1 is stored.
TEST(Channel, RemembersTheCaFileThatWorked) {
  SKIP_UNLESS_ROOT(kNeedsRoot);
  LauncherFolder app;
  app.AddCa("other-ca", "a-other.crt");
  app.AddCa("ca", "b-right.crt");
  PolicyServer server(testsupport::TestCertificates(), "localhost");

  ProcessResult run = RunChannel(app, server.Port());
  EXPECT_EQ(Field(run.output, "verify"), "1") << run.output;
  EXPECT_EQ(StoredPolicy(app), "1");
  EXPECT_EQ(app.LogLines("SSL connect Error: [20]"), 1);

  // The next exchange starts with the stored file and does not write the value again.
  const std::uint64_t stored = app.Policy().WriteMark();
  run = RunChannel(app, server.Port());
  EXPECT_EQ(Field(run.output, "verify"), "1") << run.output;
  EXPECT_EQ(app.LogLines("SSL connect Error: [20]"), 1) << "the wrong file was not tried again";
  EXPECT_EQ(app.Policy().WriteMark(), stored);
}

TEST(Channel, AStaleOrWrongStoredIndexFallsBackToAFullScan) {
  SKIP_UNLESS_ROOT(kNeedsRoot);
  struct Case {
    std::uint32_t stored;
    int connectErrors;
  };
  // ".crt" sorts before "x.crt": index 0 is the right CA, index 1 the wrong one.
  const Case cases[] = {{2, 0}, {4294967295u, 0}, {1, 1}};
  for (const Case& c : cases) {
    LauncherFolder app;
    app.AddCa("ca", ".crt");  // a name that is only the extension counts
    app.AddCa("other-ca", "x.crt");
    app.Policy().Write(c.stored);
    PolicyServer server(testsupport::TestCertificates(), "localhost");
    const ProcessResult run = RunChannel(app, server.Port());
    EXPECT_EQ(Field(run.output, "verify"), "1") << c.stored << "\n" << run.output;
    EXPECT_EQ(app.LogLines("SSL connect Error: "), c.connectErrors) << c.stored;
    EXPECT_EQ(StoredPolicy(app), "0") << c.stored;
  }
}

TEST(Channel, AnOrdinaryUserCannotRememberTheCaFile) {
  SKIP_UNLESS_ROOT(kNeedsRoot);
  SKIP_ON_WINDOWS("Wine runs every program as its one administrator");
  LauncherFolder app;
  app.AddCa("ca", "zentrivo-ca.crt");
  PolicyServer server(testsupport::TestCertificates(), "localhost");
  // The folder is opened to others and the log made writable by anyone, so the probe can still run
  // and log after setpriv drops it to nobody.
  chmod(app.Path().c_str(), 0755);
  testsupport::WriteFile(app.Log(), "", 0666);
  const ProcessResult run =
      app.Run({"channel", "localhost", std::to_string(server.Port()), "/channel/policy"}, {},
              {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"});
  // Verification does not need the stored value: it succeeds, but nothing is stored and the failed
  // write is logged once.
  EXPECT_EQ(Field(run.output, "verify"), "1") << run.output;
  EXPECT_FALSE(app.Policy().Exists());
  EXPECT_EQ(app.LogLines("Failed to policy to registry"), 1);
}

TEST(Channel, ReceivesTheWholeReplyWhateverTheWayTheServerCloses) {
  for (const bool closeNotify : {true, false}) {
    LauncherFolder app;
    app.AddCa("ca", "zentrivo-ca.crt");
    // A 10000-byte body ends in "END!"; reply_end must show those last four bytes, whether the
    // server sends a close notify or just closes.
    std::vector<std::string> options = {"--body-raw", std::string(10000, 'b') + "END!"};
    if (!closeNotify) options.push_back("--no-close-notify");
    options.insert(options.end(), {"--path", "/channel/policy"});
    PolicyServer server(testsupport::TestCertificates(), "localhost", options);
    const ProcessResult run = RunChannel(app, server.Port());
    EXPECT_EQ(Field(run.output, "recv"), "1") << closeNotify << "\n" << run.output;
    EXPECT_EQ(Field(run.output, "reply_end"), "END!") << closeNotify;
    EXPECT_EQ(app.LogLines("Failed to receive the data"), 0);
  }
}

// The most a reply may hold: a sealed answer is a few hundred bytes.
constexpr std::size_t kReplyBound = 1 << 20;

// With kReplyBound = 1048576, a reply of exactly that size is kept whole. One byte more, or an
// endless stream, throws the whole reply away, giving reply_bytes 0, and logs one Recv line and
// one failed-receive line.
TEST(Channel, AReplyMayFillTheBoundButNotPassIt) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::string recv;
    std::string replyBytes;
  };
  const Case cases[] = {
      {"exactly the bound", {"--reply-size", std::to_string(kReplyBound)}, "1", std::to_string(kReplyBound)},
      {"one byte more", {"--reply-size", std::to_string(kReplyBound + 1)}, "0", "0"},
      {"endless", {"--endless"}, "0", "0"},
  };
  for (const Case& c : cases) {
    LauncherFolder app;
    app.AddCa("ca", "zentrivo-ca.crt");
    PolicyServer server(testsupport::TestCertificates(), "localhost", c.options);
    // A long time limit: what ends the receive here is the size.
    const ProcessResult run = RunChannel(app, server.Port(), "localhost", {"ZENTRIVO_SOCKET_TIMEOUT_MS=60000"});
    EXPECT_EQ(Field(run.output, "recv"), c.recv) << c.name << "\n" << run.output;
    EXPECT_EQ(Field(run.output, "reply_bytes"), c.replyBytes) << c.name;
    EXPECT_EQ(app.LogLines("OpenSSLMgr::Recv:"), c.recv == "1" ? 0 : 1) << c.name;
    EXPECT_EQ(app.LogLines("Failed to receive the data"), c.recv == "1" ? 0 : 1) << c.name;
  }
}

// Connecting, the handshake, the request and the reply share one time limit, counted from
// the making of the channel: bytes that keep coming slowly do not extend it, and time
// spent in one step is gone for the next.
TEST(Channel, TheWholeExchangeEndsAtOneDeadline) {
  // With a 1500 ms limit, elapsed must be at least 1500 and under 2200. A limit renewed per step
  // or per byte would run longer than that.
  constexpr long kLimitMs = 1500;
  struct Case {
    const char* name;
    std::vector<std::string> options;
    const char* lastStep;  // the step that failed, with its result
    std::string result;
    std::vector<std::string> logLines;
  };
  // In the third case the one-second handshake delay uses part of the shared limit, so the stalled
  // receive gets only what is left.
  const Case cases[] = {
      {"handshake one byte at a time", {"--trickle-tcp", "0.02"}, "connect", "6",
       {"SSL handshake timed out", "SSL connect Error: "}},
      {"reply one record per byte", {"--trickle", "0.02"}, "recv", "0", {"Failed to receive the data"}},
      {"slow handshake, then no reply", {"--delay-handshake", "1.0", "--stall"}, "recv", "0",
       {"Failed to receive the data"}},
  };
  for (const Case& c : cases) {
    LauncherFolder app;
    app.AddCa("ca", "zentrivo-ca.crt");
    PolicyServer server(testsupport::TestCertificates(), "localhost", c.options);
    const ProcessResult run = RunChannel(app, server.Port(), "localhost",
                                         {"ZENTRIVO_SOCKET_TIMEOUT_MS=" + std::to_string(kLimitMs)});
    EXPECT_EQ(Field(run.output, c.lastStep), c.result) << c.name << "\n" << run.output;
    const std::string elapsed = Field(run.output, "elapsed_ms");
    ASSERT_NE(elapsed, "<missing>") << c.name << "\n" << run.output;
    EXPECT_GE(std::stol(elapsed), kLimitMs) << c.name;
    EXPECT_LT(std::stol(elapsed), kLimitMs + 700) << c.name << ": not later than the limit";
    for (const std::string& line : c.logLines) {
      EXPECT_EQ(app.LogLines(line), 1) << c.name << ": " << line << "\n" << testsupport::ReadFile(app.Log());
    }
  }
}

TEST(Channel, HostsStartingWithADigitAreDottedAddresses) {
  LauncherFolder app;
  app.AddCa("ca", "zentrivo-ca.crt");
  PolicyServer server(testsupport::TestCertificates(), "localhost");
  // 127.0.0.1 is dialled without a look-up, and then fails the name check.
  ProcessResult run = RunChannel(app, server.Port(), "127.0.0.1");
  EXPECT_EQ(Field(run.output, "connect"), "1") << run.output;
  EXPECT_EQ(Field(run.output, "verify"), "6");
  // "1nvalid" is no address at all: the connect fails.
  run = RunChannel(app, server.Port(), "1nvalid");
  EXPECT_EQ(Field(run.output, "connect"), "3") << run.output;
  EXPECT_EQ(app.LogLines("connect() Error"), 1);
}

}  // namespace
