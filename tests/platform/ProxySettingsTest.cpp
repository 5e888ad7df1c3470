// Which variables of the environment make the proxy setting, in libcurl's order.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/proxy_settings.h"
#include "tests/support/TestSupport.h"

namespace {

// All eight names are reset for every case, so nothing from the outer environment or an earlier
// case can decide a result.
const char* const kNames[] = {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY",
                              "all_proxy",   "ALL_PROXY",   "no_proxy",   "NO_PROXY"};

// Every proxy variable removed, then the given ones set, for the life of the object.
class ProxyEnvironment {
 public:
  explicit ProxyEnvironment(const std::map<std::string, std::string>& set) {
    for (const char* name : kNames) {
      const auto found = set.find(name);
      // A name missing from the map gets std::nullopt, which removes that variable.
      scoped_.emplace_back(std::make_unique<testsupport::ScopedEnv>(
          name, found != set.end() ? std::optional<std::string>(found->second) : std::nullopt));
    }
  }

 private:
  std::vector<std::unique_ptr<testsupport::ScopedEnv>> scoped_;
};

TEST(ProxySettings, TheFirstVariableSetAndNotEmptyWins) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    std::string https;
    std::string http;
  };
  // The rows give the search order: https tries https_proxy, HTTPS_PROXY, all_proxy, then
  // ALL_PROXY; http tries http_proxy, all_proxy, then ALL_PROXY and never reads HTTP_PROXY; an
  // empty value is passed over.
  const Case cases[] = {
      {"nothing", {}, "", ""},
      {"each its own", {{"https_proxy", "s"}, {"http_proxy", "h"}}, "s", "h"},
      {"lower case first", {{"https_proxy", "lower"}, {"HTTPS_PROXY", "upper"}}, "lower", ""},
      {"upper case for https", {{"HTTPS_PROXY", "upper"}, {"all_proxy", "all"}}, "upper", "all"},
      {"never upper case for http", {{"HTTP_PROXY", "upper"}}, "", ""},
      {"all_proxy for both", {{"all_proxy", "all"}, {"ALL_PROXY", "ALL"}}, "all", "all"},
      {"ALL_PROXY last", {{"ALL_PROXY", "ALL"}}, "ALL", "ALL"},
      {"empty counts as unset", {{"https_proxy", ""}, {"HTTPS_PROXY", "upper"}}, "upper", ""},
  };
  for (const Case& c : cases) {
    const ProxyEnvironment env(c.env);
    // Each case queries both schemes under the same environment, so one row checks both search
    // orders.
    EXPECT_EQ(platform::ProxyForScheme("https").proxy, c.https) << c.name;
    EXPECT_EQ(platform::ProxyForScheme("http").proxy, c.http) << c.name;
  }
}

TEST(ProxySettings, ExceptionsComeFromNoProxyThenNO_PROXY) {
  // An empty no_proxy is passed over like an unset one, so NO_PROXY is used; both unset give an
  // empty exception list.
  const std::pair<std::map<std::string, std::string>, std::string> cases[] = {
      {{}, ""},
      {{{"no_proxy", "a.test"}, {"NO_PROXY", "b.test"}}, "a.test"},
      {{{"no_proxy", ""}, {"NO_PROXY", "b.test"}}, "b.test"},
  };
  for (const auto& [set, expected] : cases) {
    const ProxyEnvironment env(set);
    EXPECT_EQ(platform::ProxyForScheme("https").exceptions, expected);
  }
}

}  // namespace
