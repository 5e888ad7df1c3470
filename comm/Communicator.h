// The policy-server exchange as the process handler sees it.
#pragma once

#include <string>

#include "comm/LauncherInfo.h"

class Communicator {
 public:
  virtual ~Communicator() = default;
  virtual void Release() = 0;
  // The policy server's URL: an approved address from the address file, else the
  // built-in one.
  virtual std::string GetServerAddressFromFile() = 0;
  // Fills info and returns true when the server answered acceptably; leaves it
  // untouched otherwise.
  virtual bool RequestLauncherInfo(LauncherInfo& info) = 0;
};
