// The user's proxy setting as the probe reads it, for the life of the object: on Linux
// the proxy variables of its environment (https_proxy as given, the rest empty, so that
// nothing of the machine's own setting takes part); on Windows the user's Internet
// settings (HKCU), as the settings dialog writes them, put back as they were at the end.
#pragma once

#include <string>
#include <vector>

namespace tlstest {

class UserProxy {
 public:
  explicit UserProxy(const std::string& proxy, const std::string& noProxy = "",
                     std::vector<std::string> moreEnv = {});
  ~UserProxy();
  UserProxy(const UserProxy&) = delete;
  UserProxy& operator=(const UserProxy&) = delete;

  // The probe's environment.
  const std::vector<std::string>& Env() const { return env_; }

 private:
  std::vector<std::string> env_;
  std::string previous_;  // Windows: the setting before, empty for none
};

}  // namespace tlstest
