/*
 * Tests the HTTP layer of the channel. The URL pattern is checked case by case. The body
 * extraction is checked on canned replies, reached through a subclass that makes the protected
 * static method public. Two exchanges run the probe program against the reference policy server,
 * one with a CA beside the probe and one without. The server records each request it reads as JSON
 * with a head and a body, and the first test compares those with the exact bytes expected.
 */
#include <gtest/gtest.h>
#include <json/json.h>

#include <string>

#include "comm/COMM.h"
#include "comm/UrlParts.h"
#include "tests/comm/CommTestSupport.h"

namespace {

// Only the using-declaration is added. It lifts _ExtractBodyFromResponse from protected to public
// so the tests can call it as TestCOMM::_ExtractBodyFromResponse.
class TestCOMM : public COMM {
 public:
  using COMM::_ExtractBodyFromResponse;
};

TEST(UrlParts, AcceptsAndRejectsWhatThePatternDoes) {
  struct Case {
    std::string url;
    bool matches;
    std::string scheme, host, port, path;
  };
  // The rows show the rules of the pattern. The scheme and host may be any text, spaces and
  // capitals included. The port is digits or empty after the colon. A slash and a non-empty path
  // must follow, and the path keeps everything after that first slash, later "://" included. A
  // path with CR or LF does not match. "host80" stays whole because only a colon starts a port.
  const Case cases[] = {
      {"https://policy.orvanta.example/channel/policy", true, "https", "policy.orvanta.example", "",
       "channel/policy"},
      {"https://localhost:8443/channel/policy", true, "https", "localhost", "8443", "channel/policy"},
      {"https://127.0.0.1:99/a?b=c&d", true, "https", "127.0.0.1", "99", "a?b=c&d"},
      {"https://host:/p", true, "https", "host", "", "p"},
      {"http://host/p", true, "http", "host", "", "p"},
      {"HTTPS://host/p", true, "HTTPS", "host", "", "p"},
      {"https://h/p/q://r", true, "https", "h", "", "p/q://r"},
      {"a b://h h/p p", true, "a b", "h h", "", "p p"},
      {"https://host80/p", true, "https", "host80", "", "p"},
      {"https://host", false, "", "", "", ""},
      {"https://host/", false, "", "", "", ""},
      {"https://host:8443", false, "", "", "", ""},
      {"https://host:80x/p", false, "", "", "", ""},
      {"https://host:80:/p", false, "", "", "", ""},
      {"https://:80/p", false, "", "", "", ""},
      {"https:/host/p", false, "", "", "", ""},
      {"://host/p", false, "", "", "", ""},
      {"https://host/a\nb", false, "", "", "", ""},
      {"https://host/a\r", false, "", "", "", ""},
      {"", false, "", "", "", ""},
  };
  for (const Case& c : cases) {
    UrlParts parts;
    // ASSERT stops the whole test at the first wrong match. The field checks below run only for
    // rows that should match.
    ASSERT_EQ(parts.ParseUrl(c.url), c.matches) << c.url;
    if (!c.matches) continue;
    EXPECT_EQ(parts.scheme, c.scheme) << c.url;
    EXPECT_EQ(parts.host, c.host) << c.url;
    EXPECT_EQ(parts.port, c.port) << c.url;
    EXPECT_EQ(parts.path, c.path) << c.url;
  }
}

TEST(ExtractBody, TakesTheRestOrUndoesTheChunkedCoding) {
  struct Case {
    const char* name;
    std::string response;
    std::string before;
    std::string body;
  };
  // The reply is split at its first blank line. Without the chunked coding, the rest replaces the
  // body, so "old" becomes "body" and Content-Length is ignored. With "chunked" anywhere in the
  // headers, in any letter case, the chunks are appended, so "pre" becomes "preWiki". Chunk sizes
  // are hex, where A is 10. Text after ';' is skipped. The zero chunk ends the body, and a short
  // last chunk gives what is there. A bad size adds nothing.
  const Case cases[] = {
      {"content-length not consulted", "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nabcdefg", "", "abcdefg"},
      {"status ignored", "HTTP/1.1 404 Not Found\r\n\r\nbody", "old", "body"},
      {"two chunks", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nWiki\r\n5\r\npedia\r\n0\r\n\r\n",
       "", "Wikipedia"},
      {"capitals", "HTTP/1.1 200 OK\r\nTransfer-Encoding: CHUNKED\r\n\r\n4\r\nWiki\r\n0\r\n\r\n", "", "Wiki"},
      {"word in another header", "HTTP/1.1 200 OK\r\nX-Note: Chunked\r\n\r\n4\r\nWiki\r\n0\r\n\r\n", "", "Wiki"},
      {"appends", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nWiki\r\n0\r\n\r\n", "pre", "preWiki"},
      {"extension ignored", "H\r\nTransfer-Encoding: chunked\r\n\r\n4;x=1\r\nWiki\r\n0\r\n\r\n", "", "Wiki"},
      {"hex sizes", "H\r\nTransfer-Encoding: chunked\r\n\r\nA\r\n0123456789\r\n0\r\n\r\n", "", "0123456789"},
      {"trailers never read", "H\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\nX-T: 1\r\n\r\n", "", "ok"},
      {"short last chunk", "H\r\nTransfer-Encoding: chunked\r\n\r\n9\r\nWik", "", "Wik"},
      {"no size line end", "H\r\nTransfer-Encoding: chunked\r\n\r\n4", "", ""},
      {"size not a number", "H\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nWiki\r\n0\r\n\r\n", "", ""},
      {"negative size", "H\r\nTransfer-Encoding: chunked\r\n\r\n-4\r\nWiki\r\n0\r\n\r\n", "", ""},
      {"huge size", "H\r\nTransfer-Encoding: chunked\r\n\r\nffffffffffffffff\r\nWiki\r\n", "", ""},
  };
  for (const Case& c : cases) {
    // The body starts with each row's "before" text, so the rows can tell a replaced body from an
    // appended one.
    std::string body = c.before;
    TestCOMM::_ExtractBodyFromResponse(c.response, body);
    EXPECT_EQ(body, c.body) << c.name;
  }
}

// With no CRLF CRLF in the reply, the body keeps its old value. One line naming the method is
// logged, and the text "Has no body data on response" appears at least once.
TEST(ExtractBody, AReplyWithoutBlankLineLeavesTheBodyAndIsLogged) {
  const std::string line = "Communicator COMM::_ExtractBodyFromResponse:";
  const int before = testsupport::CountLinesContaining(testsupport::LogFile(), line);
  std::string body = "kept";
  TestCOMM::_ExtractBodyFromResponse("HTTP/1.1 200 OK\r\nContent-Length: 3\r\nabc", body);
  EXPECT_EQ(body, "kept");
  EXPECT_EQ(testsupport::CountLinesContaining(testsupport::LogFile(), line), before + 1);
  EXPECT_GE(testsupport::CountLinesContaining(testsupport::LogFile(), "Has no body data on response"), 1);
}

// The request as the reference server received it over the channel.
TEST(HttpExchange, PostsTheRequestByteForByte) {
  commtest::LauncherFolder app;
  // The CA file is copied in beside the probe, which the channel needs to trust the server's
  // certificate.
  app.AddCa("ca", "zentrivo-ca.crt");
  // The server answers with the fixed text "reply-body". The --path option gives the request path
  // it expects.
  testsupport::PolicyServer server(testsupport::TestCertificates(), "localhost", {"--body-raw", "reply-body", "--path", "/channel/policy?x=1"});
  const std::string body = "QUJDRA==";
  const testsupport::ProcessResult run =
      app.Run({"exchange", "localhost", std::to_string(server.Port()), "/channel/policy?x=1", body});
  EXPECT_EQ(commtest::Field(run.output, "result"), "1") << run.output;
  EXPECT_EQ(commtest::Field(run.output, "body"), "reply-body");

  const std::vector<std::string> requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  Json::Value request;
  ASSERT_TRUE(Json::Reader().parse(requests[0], request));
  // Content-Length is 8 because the body is the 8-character text above. The head shows the header
  // order and the values the channel sends, with Connection: Close last.
  EXPECT_EQ(request["head"].asString(),
            "POST /channel/policy?x=1 HTTP/1.1\r\n"
            "Content-Length: 8\r\n"
            "Content-Type: application/x-www-form-urlencoded\r\n"
            "Host: localhost\r\n"
            "Accept: */*\r\n"
            "Accept-Encoding: identity;q=1.0, *;q=0\r\n"
            "Connection: Close");
  EXPECT_EQ(request["body"].asString(), body);
}

TEST(HttpExchange, AFailedChannelLeavesTheBodyUntouched) {
  // With no CA file beside the probe, the TLS channel cannot be set up, so no reply is read.
  commtest::LauncherFolder app;  // no CA file beside the program
  testsupport::PolicyServer server(testsupport::TestCertificates(), "localhost");
  const testsupport::ProcessResult run =
      app.Run({"exchange", "localhost", std::to_string(server.Port()), "/channel/policy", "x"});
  EXPECT_EQ(commtest::Field(run.output, "result"), "0") << run.output;
  // "untouched" is the body as the probe passes it in, so the value shows that a failed channel
  // writes nothing into the body.
  EXPECT_EQ(commtest::Field(run.output, "body"), "untouched");
  // Each text appears in exactly one log line, so the failure is logged once for this single
  // exchange.
  EXPECT_EQ(app.LogLines("COMM::_RequestAndResponseWithSSL:"), 1);
  EXPECT_EQ(app.LogLines("SSL Connection Error, policy check Fail"), 1);
}

}  // namespace
