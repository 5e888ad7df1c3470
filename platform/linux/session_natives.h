// What a user token and an environment block hold on Linux: the account, and
// "NAME=value" entries.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/sessions.h"

namespace platform {

struct UserToken::Native {
  uid_t uid = 0;
  gid_t gid = 0;
  std::string name;
  std::string home;
  std::string shell;
};

struct EnvironmentBlock::Native {
  std::vector<std::string> entries;
};

}  // namespace platform
