/*
 * Checks the two JSON documents of the policy exchange without a server. One test covers the bytes
 * REQ writes for a caption. Two tests cover which texts RESP::Parse accepts, what it stores in
 * version and hash, when it writes to the log, and that a refused text leaves earlier values in
 * place. Log lines are counted in the shared test log before and after each call, so only the
 * growth is compared.
 */
#include <gtest/gtest.h>

#include <string>

#include "comm/REQ.h"
#include "comm/RESP.h"
#include "tests/support/TestSupport.h"

namespace {

// Each of the two texts is counted separately. One line that holds both texts adds 2 to the sum,
// which is why a logged refusal below expects 2.
int JsonExceptionLines() {
  return testsupport::CountLinesContaining(testsupport::LogFile(),
                                           "Communicator RESP::Parse:") +
         testsupport::CountLinesContaining(testsupport::LogFile(), "Unexpected JSON exception");
}

// The expected documents show the members in alphabetical order, with no spaces and one trailing
// line feed. LAUNCHERVER and ZENOS are fixed, whatever caption is given.
TEST(REQ, WritesTheCompactDocumentWithOneLineFeed) {
  const std::pair<std::string, std::string> cases[] = {
      {"n/a", R"({"LAUNCHERVER":"1.0.0","MSG":"LauncherReq","OS":"n/a","ZENOS":"win"})"},
      {"Debian GNU/Linux 12 (bookworm)",
       R"j({"LAUNCHERVER":"1.0.0","MSG":"LauncherReq","OS":"Debian GNU/Linux 12 (bookworm)","ZENOS":"win"})j"},
      {R"(say "hi" \ bye)",
       R"({"LAUNCHERVER":"1.0.0","MSG":"LauncherReq","OS":"say \"hi\" \\ bye","ZENOS":"win"})"},
      {"tab\there", R"({"LAUNCHERVER":"1.0.0","MSG":"LauncherReq","OS":"tab\there","ZENOS":"win"})"},
  };
  // The caption is escaped as a JSON string. A quote becomes \", a backslash becomes \\, and the
  // real tab in "tab\there" becomes the two characters \t.
  for (const auto& [caption, json] : cases) EXPECT_EQ(REQ(caption).MakeJsonString(), json + "\n");
}

struct ParseCase {
  const char* name;
  std::string text;
  bool accepted;
  bool logged;
  std::string version;
  std::string hash;
};

// A text is accepted only when MSG is exactly "LauncherResp", matching letter case. Missing
// members, extra members, bytes after the object and comments are all tolerated. A scalar ZENVER
// is turned into text: 5 becomes "5", true becomes "true", and null becomes empty. A syntax error
// or an empty text is refused silently. A member or root of the wrong JSON type is refused with a
// log line.
TEST(RESP, ReadsResponsesPermissively) {
  const std::string good = R"("MSG":"LauncherResp","OS":"Debian","ZENVER":"2.1.0","URL":"https://x/y.zip")";
  const ParseCase cases[] = {
      {"plain", "{" + good + R"(,"HASH":"aGFzaA=="})", true, false, "2.1.0", "aGFzaA=="},
      {"no HASH", "{" + good + "}", true, false, "2.1.0", ""},
      {"extra members", "{" + good + R"(,"HASH":"h","MORE":[1,{"a":2}]})", true, false, "2.1.0", "h"},
      {"trailing bytes", "{" + good + "}   \x01garbage", true, false, "2.1.0", ""},
      {"comments", "/* policy */ {" + good + "} // end", true, false, "2.1.0", ""},
      {"ZENVER number", R"({"MSG":"LauncherResp","ZENVER":5})", true, false, "5", ""},
      {"ZENVER true", R"({"MSG":"LauncherResp","ZENVER":true})", true, false, "true", ""},
      {"ZENVER null", R"({"MSG":"LauncherResp","ZENVER":null})", true, false, "", ""},
      {"MSG in other case", R"({"MSG":"launcherresp","ZENVER":"1"})", false, false, "", ""},
      {"MSG missing", R"({"ZENVER":"1"})", false, false, "", ""},
      {"syntax error", R"({"MSG":"LauncherResp",)", false, false, "", ""},
      {"empty text", "", false, false, "", ""},
      {"null root", "null", false, false, "", ""},
      {"URL object", R"({"MSG":"LauncherResp","URL":{"a":1}})", false, true, "", ""},
      {"HASH array", R"({"MSG":"LauncherResp","HASH":[1]})", false, true, "", ""},
      {"array root", "[{" + good + "}]", false, true, "", ""},
      {"string root", R"("LauncherResp")", false, true, "", ""},
      {"MSG object", R"({"MSG":{}})", false, true, "", ""},
  };
  for (const ParseCase& c : cases) {
    const int logBefore = JsonExceptionLines();
    RESP response;
    // A fresh RESP is used for each case, so version and hash start empty and a refused case must
    // leave them empty.
    EXPECT_EQ(response.Parse(c.text), c.accepted) << c.name;
    EXPECT_EQ(response.version, c.version) << c.name;
    EXPECT_EQ(response.hash, c.hash) << c.name;
    // A logged refusal is one line from RESP::Parse saying "Unexpected JSON exception".
    EXPECT_EQ(JsonExceptionLines() - logBefore, c.logged ? 2 : 0) << c.name;
  }
}

// The second text is well formed and has the right MSG. It is refused only because URL is an
// object, and the os, version and url stored by the first parse survive that refusal.
TEST(RESP, ARefusedResponseLeavesTheMembersAsTheyWere) {
  RESP response;
  ASSERT_TRUE(response.Parse(R"({"MSG":"LauncherResp","OS":"a","ZENVER":"1","URL":"u","HASH":"h"})"));
  EXPECT_FALSE(response.Parse(R"({"MSG":"LauncherResp","OS":"b","ZENVER":"2","URL":{}})"));
  EXPECT_EQ(response.os, "a");
  EXPECT_EQ(response.version, "1");
  EXPECT_EQ(response.url, "u");
}

}  // namespace
