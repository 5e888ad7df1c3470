// The whole request cycle in the probe program against the reference policy server.
#include <gtest/gtest.h>
#include <json/json.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <string>
#include <vector>

#include "comm/REQ.h"
#include "tests/comm/CommTestSupport.h"
#include "tests/support/RootOnly.h"

namespace {

using commtest::Field;
using commtest::LauncherFolder;
using testsupport::PolicyServer;
using testsupport::ProcessResult;

// This caption goes into each folder's os-release on Linux. SentCaption gives the caption the
// probe actually sends on either platform.
const char kCaption[] = "Debian GNU/Linux 12 (bookworm)";

// The caption the probe sends: kCaption from its os-release, or Windows' own.
const std::string& SentCaption() {
  // The static local runs SystemCaption only once, so on Windows wmic runs once for all the tests
  // in the process.
  static const std::string caption = commtest::SystemCaption(kCaption);
  return caption;
}

#ifdef _WIN32
// Field already strips a trailing CR from a value. kLineEnd is needed where a test matches a raw
// line ending, as in an empty "[Info] Resp: " line.
const char kLineEnd[] = "\r\n";  // the probe's standard output is in text mode
#else
const char kLineEnd[] = "\n";
#endif

std::string PolicyUrl(int port) { return "https://localhost:" + std::to_string(port) + "/channel/policy"; }

// run holds the probe's exit code and output. requests is how many requests the server recorded,
// or 0 when no server is given. seconds is the wall time of the whole probe run, retries and waits
// included.
struct Outcome {
  ProcessResult run;
  std::size_t requests = 0;
  double seconds = 0;
};

Outcome RequestFrom(const LauncherFolder& app, const std::string& url, PolicyServer* server,
                    const std::vector<std::string>& env = {}) {
  Outcome outcome;
  const auto start = std::chrono::steady_clock::now();
  outcome.run = app.Run({"request", url}, env);
  outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The count is read after the probe has exited, so it covers every attempt of the cycle.
  if (server != nullptr) outcome.requests = server->Requests().size();
  return outcome;
}

Outcome Request(const LauncherFolder& app, PolicyServer& server, const std::vector<std::string>& env = {}) {
  return RequestFrom(app, PolicyUrl(server.Port()), &server, env);
}

// A folder with the right CA beside the probe.
struct TrustingFolder : LauncherFolder {
  explicit TrustingFolder(const std::string& caption = kCaption) : LauncherFolder(caption) {
    AddCa("ca", "zentrivo-ca.crt");
  }
};

// Each pair of hex digits becomes one byte, so "7b22" gives the two bytes '{' and '"'. A trailing
// odd digit is dropped.
std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return bytes;
}

TEST(RequestLauncherInfo, ReturnsTheServersAnswer) {
  TrustingFolder app;
  PolicyServer server(testsupport::TestCertificates(), "localhost",
                      {"--version", "2.3.4", "--url", "https://dl.test/z.zip", "--hash", "aGFzaA=="});
  const Outcome outcome = Request(app, server);
  const std::string& output = outcome.run.output;
  // Field reads the last "name=" line, so each value is the one the probe printed last.
  EXPECT_EQ(Field(output, "result"), "1") << output;
  EXPECT_EQ(Field(output, "version"), "2.3.4");
  EXPECT_EQ(Field(output, "url"), "https://dl.test/z.zip");
  EXPECT_EQ(Field(output, "hash"), "aGFzaA==");
  // The probe echoes the reply text after "[Info] Resp: ". The reply's OS must be the caption the
  // probe sent.
  EXPECT_NE(output.find(std::string("[Info] Resp: {\"MSG\":\"LauncherResp\",\"OS\":\"") + SentCaption()),
            std::string::npos)
      << output;

  // The sealed body unseals, on the server's side, to the compact request and its padding.
  ASSERT_EQ(outcome.requests, 1u);
  Json::Value request;
  ASSERT_TRUE(Json::Reader().parse(server.Requests()[0], request));
  // The expected plain text is built from REQ itself and then pinned to its exact bytes, so the
  // comparison below does not depend on REQ alone.
  std::string expected = REQ(SentCaption()).MakeJsonString();
  EXPECT_EQ(expected, std::string(R"({"LAUNCHERVER":"1.0.0","MSG":"LauncherReq","OS":")") + SentCaption() +
                          R"(","ZENOS":"win"})" + "\n");
  // The plain text is padded with spaces to the next multiple of 16. A 100-byte request becomes
  // (100 + 15) / 16 * 16 = 112 bytes with 12 spaces, while a 112-byte one gets none.
  expected.resize((expected.size() + 15) / 16 * 16, ' ');
  EXPECT_EQ(FromHex(request["plain_hex"].asString()), expected);
  // Only root may remember the CA file that worked; anyone else is told so in the log.
  const int registryRefusals = testsupport::IsRoot() ? 0 : 1;
  // The registry refusal leaves both a "Failed to policy to registry" line and a level-4
  // OpenSSLMgr line, so both counts follow IsRoot.
  EXPECT_EQ(app.LogLines("Failed to policy to registry"), registryRefusals);
  EXPECT_EQ(app.LogLines("[4] Communicator OpenSSLMgr"), registryRefusals)
      << testsupport::ReadFile(app.Log());
  // The prefix matches both _RequestAndResponse and _RequestAndResponseWithSSL, so neither method
  // may log any error on a good exchange.
  EXPECT_EQ(app.LogLines("COMM::_Request"), 0) << testsupport::ReadFile(app.Log());
}

TEST(RequestLauncherInfo, AcceptsRepliesInEveryShapeTheServerMaySend) {
  // The caption holds non-ASCII UTF-8 letters and quotes, which must travel through the request
  // and come back unchanged in the reply's OS.
  const std::string localised = "Débian GNU/Linux 12 «bookworm» 日本";
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::string caption;
    std::string version;
  };
  const Case cases[] = {
      {"close without close_notify", {"--no-close-notify"}, kCaption, "1.0.0"},
      {"chunked in capitals", {"--chunked", "--chunk-sizes", "4,5"}, kCaption, "1.0.0"},
      {"chunked without close_notify", {"--chunked", "--no-close-notify"}, kCaption, "1.0.0"},
      {"trailing bytes", {"--trailing", "   \x01 trailing"}, kCaption, "1.0.0"},
      {"ZENVER as a number", {"--field-json", "ZENVER=5"}, kCaption, "5"},
      {"localised caption", {}, localised, "1.0.0"},
      {"a reply of the greatest size, 1 MiB", {"--reply-size", "1048576"}, kCaption, "1.0.0"},
  };
  // Each case gets its own folder and server, so logs, registry and request counts start empty.
  for (const Case& c : cases) {
    TrustingFolder app(c.caption);
    PolicyServer server(testsupport::TestCertificates(), "localhost", c.options);
    const Outcome outcome = Request(app, server);
    EXPECT_EQ(Field(outcome.run.output, "result"), "1") << c.name << "\n" << outcome.run.output;
    EXPECT_EQ(Field(outcome.run.output, "version"), c.version) << c.name;
    // Exactly one request shows that every accepted reply shape ends the cycle on the first
    // attempt, with no retry.
    EXPECT_EQ(outcome.requests, 1u) << c.name;
  }
}

TEST(RequestLauncherInfo, RefusesAWrongReplyAfterOneAttempt) {
  // Every letter of the caption changes case. The reply's OS then matches only if the comparison
  // ignores case, and the row expects a refusal.
  std::string swapped = SentCaption();
  for (char& ch : swapped) ch = static_cast<char>(std::isupper(static_cast<unsigned char>(ch)) ? std::tolower(ch) : std::toupper(ch));
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::string printed;  // what follows "[Info] Resp: " up to the line end (prefix)
    int jsonExceptions;
  };
  // printed is what the probe echoes. A bare line end means the body could not be decoded, so
  // nothing is echoed. Otherwise it is the start of the decoded reply. Only the two rows with a
  // member or root of the wrong JSON type produce a JSON exception line.
  const Case cases[] = {
      {"20-byte body", {"--body-bytes", "20"}, kLineEnd, 0},
      {"body not Base64", {"--body-raw", "%%% not base64 %%%"}, kLineEnd, 0},
      {"OS differs in letter case", {"--os-echo", swapped}, "{\"MSG\"", 0},
      {"wrong MSG", {"--msg", "LauncherRESP"}, "{\"MSG\":\"LauncherRESP\"", 0},
      {"URL as an object", {"--field-json", "URL={\"a\":1}"}, "{\"MSG\"", 1},
      {"array root", {"--array-root"}, "[{\"MSG\"", 1},
  };
  for (const Case& c : cases) {
    TrustingFolder app;
    PolicyServer server(testsupport::TestCertificates(), "localhost", c.options);
    const Outcome outcome = Request(app, server);
    EXPECT_EQ(Field(outcome.run.output, "result"), "0") << c.name << "\n" << outcome.run.output;
    EXPECT_EQ(Field(outcome.run.output, "version"), "") << c.name;
    // A reply that arrives but is refused is not retried, unlike a failed connection, which costs
    // five attempts.
    EXPECT_EQ(outcome.requests, 1u) << c.name;
    EXPECT_NE(outcome.run.output.find("[Info] Resp: " + c.printed), std::string::npos)
        << c.name << "\n" << outcome.run.output;
    EXPECT_EQ(app.LogLines("RESP::Parse:"), c.jsonExceptions) << c.name;
    EXPECT_EQ(app.LogLines("Unexpected JSON exception"), c.jsonExceptions) << c.name;
  }
}

// The port was free and was listened on, and after Close it refuses connections, so a connect to
// it fails at once.
int ClosedPort() {
  commtest::LoopbackListener listener;
  const int port = listener.Port();
  listener.Close();
  return port;
}

TEST(RequestLauncherInfo, AnUnreachableServerCostsFiveAttemptsAndFiveWaits) {
  TrustingFolder app;
  const Outcome outcome = RequestFrom(app, PolicyUrl(ClosedPort()), nullptr);
  EXPECT_EQ(Field(outcome.run.output, "result"), "0") << outcome.run.output;
  // No reply ever arrives, so nothing is echoed.
  EXPECT_EQ(outcome.run.output.find("[Info] Resp: "), std::string::npos);
  EXPECT_EQ(app.LogLines("connect() Error"), 5);
  EXPECT_EQ(app.LogLines("SSL Connection Error, policy check Fail"), 5);
  EXPECT_GE(outcome.seconds, 2.5);  // five waits of 500 ms, the last one included
}

TEST(RequestLauncherInfo, AddressesThatCannotBeUsedFailEveryAttempt) {
  struct Case {
    const char* name;
    std::string url;
    int unsupportedLines;
  };
  PolicyServer server(testsupport::TestCertificates(), "localhost");
  const std::string port = std::to_string(server.Port());
  // The first two addresses match the URL pattern but are refused on each of the five attempts
  // with a "Does not support http protocol" line. "No path" fails the pattern itself, so that line
  // never appears, yet the five waits still run.
  const Case cases[] = {
      {"http scheme", "http://localhost:" + port + "/channel/policy", 5},
      {"upper-case scheme", "HTTPS://localhost:" + port + "/channel/policy", 5},
      {"no path", "https://localhost:" + port, 0},
  };
  for (const Case& c : cases) {
    TrustingFolder app;
    const Outcome outcome = RequestFrom(app, c.url, &server);
    EXPECT_EQ(Field(outcome.run.output, "result"), "0") << c.name;
    // One server is shared by all three cases, so a count of 0 after each case shows no case
    // reached it.
    EXPECT_EQ(outcome.requests, 0u) << c.name << ": no socket is opened";
    EXPECT_EQ(app.LogLines("COMM::_RequestAndResponse:"), c.unsupportedLines) << c.name;
    EXPECT_EQ(app.LogLines("Does not support http protocol"), c.unsupportedLines) << c.name;
    // Even without a connection, the five 500 ms waits keep the cycle at 2.5 seconds or more.
    EXPECT_GE(outcome.seconds, 2.5) << c.name;
  }
}

// With the socket time-out brought down to 300 ms, five stalled attempts end in seconds.
TEST(RequestLauncherInfo, AStalledServerGivesFalseWithinTheTimeOut) {
  TrustingFolder app;
  PolicyServer server(testsupport::TestCertificates(), "localhost", {"--stall"});
  const Outcome outcome = Request(app, server, {"ZENTRIVO_SOCKET_TIMEOUT_MS=300"});
  EXPECT_EQ(Field(outcome.run.output, "result"), "0") << outcome.run.output;
  // The server reads each of the five requests and never answers, so every attempt fails in Recv
  // when the 300 ms time-out runs out.
  EXPECT_EQ(outcome.requests, 5u);
  EXPECT_EQ(app.LogLines("OpenSSLMgr::Recv:"), 5);
  EXPECT_EQ(app.LogLines("Failed to receive the data"), 5);
  EXPECT_LT(outcome.seconds, 20.0);
}

// A peer that accepts the TCP connection and never speaks TLS stalls the handshake.
TEST(RequestLauncherInfo, AServerSilentInTheHandshakeGivesFalseWithinTheTimeOut) {
  // The listener is created before the folder and stays open for the whole test. The kernel
  // accepts each connect, and the TLS handshake waits for bytes that never come.
  commtest::LoopbackListener listener;
  TrustingFolder app;
  const Outcome outcome = RequestFrom(app, PolicyUrl(listener.Port()), nullptr,
                                      {"ZENTRIVO_SOCKET_TIMEOUT_MS=300"});
  EXPECT_EQ(Field(outcome.run.output, "result"), "0") << outcome.run.output;
  EXPECT_EQ(app.LogLines("SSL connect Error: "), 5);
  EXPECT_EQ(app.LogLines("SSL Connection Error, policy check Fail"), 5);
  EXPECT_LT(outcome.seconds, 20.0);
}

// A reply that never ends, or that comes so slowly that it would never end, fails its
// attempt at the size bound or at the attempt's time limit; the cycle then goes on as for
// an unreachable server.
TEST(RequestLauncherInfo, ServersThatNeverFinishCostFiveBoundedAttempts) {
  // This matches the 1000 ms socket time-out given to the probe below and is used to bound the
  // elapsed time.
  constexpr double kLimitSeconds = 1.0;
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::string logLine;
    std::size_t requests;  // that the server read
    int connectionErrors;
  };
  // The first two servers read each request and then never finish the reply, so Recv fails five
  // times. The third sends its handshake bytes too slowly, so it never reads a request, and each
  // attempt also logs a connection error.
  const Case cases[] = {
      {"endless reply", {"--endless"}, "Failed to receive the data", 5, 0},
      {"reply one record per byte", {"--trickle", "0.02"}, "Failed to receive the data", 5, 0},
      {"handshake one byte at a time", {"--trickle-tcp", "0.02"}, "SSL handshake timed out", 0, 5},
  };
  for (const Case& c : cases) {
    TrustingFolder app;
    PolicyServer server(testsupport::TestCertificates(), "localhost", c.options);
    const Outcome outcome = Request(app, server, {"ZENTRIVO_SOCKET_TIMEOUT_MS=1000"});
    EXPECT_EQ(Field(outcome.run.output, "result"), "0") << c.name << "\n" << outcome.run.output;
    EXPECT_EQ(outcome.run.output.find("[Info] Resp: "), std::string::npos) << c.name;
    EXPECT_EQ(outcome.requests, c.requests) << c.name;
    EXPECT_EQ(app.LogLines(c.logLine), 5) << c.name << "\n" << testsupport::ReadFile(app.Log());
    EXPECT_EQ(app.LogLines("SSL Connection Error, policy check Fail"), c.connectionErrors) << c.name;
    // Five attempts at most one limit each (with room for a busy machine), five waits.
    EXPECT_LT(outcome.seconds, 5 * (kLimitSeconds + 0.7) + 2.5) << c.name;
  }
}

}  // namespace
