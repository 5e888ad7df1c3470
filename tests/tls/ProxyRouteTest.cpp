// Reading the proxy address and the exception list. The exception rules are those libcurl
// applies to the same environment for the download (checked against curl 7.88), plus
// "name:port" entries.
#include <gtest/gtest.h>

#include <string>

#include "tls/ProxyRoute.h"

namespace {

using Way = ProxyRoute::Way;

TEST(ProxyRoute, ReadsTheProxyAddress) {
  struct Case {
    std::string address;
    Way way;
    std::string host;
    int port;
    bool hasCredentials;
    std::string user;
    std::string password;
  };
  const Case cases[] = {
      {"http://proxy.corp:3128", Way::Tunnel, "proxy.corp", 3128, false, "", ""},
      {"proxy.corp:3128", Way::Tunnel, "proxy.corp", 3128, false, "", ""},
      {"HTTP://10.0.0.1:8080/", Way::Tunnel, "10.0.0.1", 8080, false, "", ""},
      {"http://proxy.corp", Way::Tunnel, "proxy.corp", 1080, false, "", ""},
      {"proxy.corp:", Way::Tunnel, "proxy.corp", 1080, false, "", ""},
      {"http://alice:s3cret@proxy.corp:3128", Way::Tunnel, "proxy.corp", 3128, true, "alice", "s3cret"},
      {"http://al%69ce:p%40ss%3Aw%2Frd%@proxy.corp:3128", Way::Tunnel, "proxy.corp", 3128, true, "alice",
       "p@ss:w/rd%"},
      // a raw "@" in the password: the host follows the last one
      {"http://bob:p@ss@proxy.corp:1", Way::Tunnel, "proxy.corp", 1, true, "bob", "p@ss"},
      {"http://bob@proxy.corp:3128", Way::Tunnel, "proxy.corp", 3128, true, "bob", ""},
      {"http://:@proxy.corp:3128", Way::Tunnel, "proxy.corp", 3128, true, "", ""},
      {"http://proxy.corp:65535", Way::Tunnel, "proxy.corp", 65535, false, "", ""},
      {"http://proxy.corp:0", Way::Unusable, "", 0, false, "", ""},
      {"http://proxy.corp:65536", Way::Unusable, "", 0, false, "", ""},
      {"http://proxy.corp:31x8", Way::Unusable, "", 0, false, "", ""},
      {"http://:3128", Way::Unusable, "", 0, false, "", ""},
      {"http://user:pw@", Way::Unusable, "", 0, false, "", ""},
      {"http://[::1]:3128", Way::Unusable, "", 0, false, "", ""},
      {"://proxy.corp:3128", Way::Unusable, "", 0, false, "", ""},
      {"user:pw://x@proxy.corp", Way::Unusable, "", 0, false, "", ""},
  };
  for (const Case& c : cases) {
    const ProxyRoute route = ProxyRoute::Parse(c.address);
    EXPECT_EQ(route.way, c.way) << c.address;
    if (c.way != Way::Tunnel) continue;
    EXPECT_EQ(route.host, c.host) << c.address;
    EXPECT_EQ(route.port, c.port) << c.address;
    EXPECT_EQ(route.hasCredentials, c.hasCredentials) << c.address;
    EXPECT_EQ(route.user, c.user) << c.address;
    EXPECT_EQ(route.password, c.password) << c.address;
  }
}

TEST(ProxyRoute, OtherSchemesAreNamedButNotUsed) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://proxy.corp:443", "https"},
      {"SOCKS5h://user:pw@proxy.corp", "socks5h"},
      {"socks4://proxy.corp:1080", "socks4"},
  };
  for (const auto& [address, scheme] : cases) {
    const ProxyRoute route = ProxyRoute::Parse(address);
    EXPECT_EQ(route.way, Way::Unsupported) << address;
    EXPECT_EQ(route.scheme, scheme) << address;
    EXPECT_TRUE(route.host.empty() && route.user.empty() && route.password.empty()) << address;
  }
}

TEST(ProxyRoute, MatchesExceptionsAsCurlDoes) {
  struct Case {
    std::string list;
    std::string host;
    bool matches;
  };
  const Case cases[] = {
      {"", "policy.example.com", false},
      {"*", "policy.example.com", true},
      {" * ", "policy.example.com", false},  // "*" only as the whole list
      {"other.test,*", "policy.example.com", false},
      {"policy.example.com", "policy.example.com", true},
      {"POLICY.Example.COM", "policy.example.com", true},
      {"example.com", "policy.example.com", true},
      {".example.com", "policy.example.com", true},
      {"example.com.", "policy.example.com", true},
      {"example.com", "policy.example.com.", true},
      {"ample.com", "policy.example.com", false},
      {"www.policy.example.com", "policy.example.com", false},
      {"com", "policy.example.com", true},
      {".", "policy.example.com", false},
      {"*.example.com", "policy.example.com", false},
      {"a.test, b.test ,example.com", "policy.example.com", true},
      {"a.test\tb.test example.com", "policy.example.com", true},
      {"a.test,,b.test", "policy.example.com", false},
      {"example.com", "example.com.org", false},
      // addresses: whole addresses or networks, never name suffixes
      {"127.0.0.1", "127.0.0.1", true},
      {"0.0.1", "127.0.0.1", false},
      {"127.0.0.0/8", "127.0.0.1", true},
      {"10.0.0.0/8", "127.0.0.1", false},
      {"127.0.0.2/31", "127.0.0.1", false},
      {"127.0.0.0/31", "127.0.0.1", true},
      {"127.0.0.0/0", "127.0.0.1", false},  // no bits: the whole address
      {"127.0.0.1/33", "127.0.0.1", false},
      {"127.0.0.0/8", "localhost", false},
      {"localhost", "127.0.0.1", false},
      {"::1", "127.0.0.1", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProxyRoute::IsException(c.list, c.host, 443), c.matches) << "[" << c.list << "] " << c.host;
  }
}

TEST(ProxyRoute, AnExceptionWithAPortNamesThatPortOnly) {
  struct Case {
    std::string list;
    int port;
    bool matches;
  };
  const Case cases[] = {
      {"example.com:443", 443, true},
      {"example.com:443", 8443, false},
      {".example.com:8443", 8443, true},
      {"example.com:", 443, false},
      {"example.com:x", 443, false},
      {"example.com", 8443, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProxyRoute::IsException(c.list, "policy.example.com", c.port), c.matches) << c.list << " " << c.port;
  }
  EXPECT_TRUE(ProxyRoute::IsException("10.1.0.0/16:443", "10.1.2.3", 443));
  EXPECT_FALSE(ProxyRoute::IsException("10.1.2.3:80", "10.1.2.3", 443));
}

TEST(ProxyRoute, ChoosesTheProxyUnlessTheHostIsAnException) {
  EXPECT_EQ(ProxyRoute::Choose({"", "*"}, "policy.example.com", 443).way, Way::Direct);
  EXPECT_EQ(ProxyRoute::Choose({"", ""}, "policy.example.com", 443).way, Way::Direct);
  EXPECT_EQ(ProxyRoute::Choose({"proxy:3128", "example.com"}, "policy.example.com", 443).way, Way::Direct);
  // an exception goes direct even when the proxy could not be used
  EXPECT_EQ(ProxyRoute::Choose({"https://proxy", "example.com"}, "policy.example.com", 443).way, Way::Direct);
  const ProxyRoute route = ProxyRoute::Choose({"proxy:3128", "other.test"}, "policy.example.com", 443);
  EXPECT_EQ(route.way, Way::Tunnel);
  EXPECT_EQ(route.host, "proxy");
  EXPECT_EQ(route.port, 3128);
}

}  // namespace
