// Tests that need root (mounting, writing the registry store, starting programs as
// another user) skip, saying why, when the test program runs as an ordinary user.
#pragma once

#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <string>
#include <utility>

namespace testsupport {

#ifdef _WIN32
// On Windows the same rights (HKLM, other users' sessions) belong to the administrators.
bool IsRoot();
#else
inline bool IsRoot() { return geteuid() == 0; }
#endif

// A fixture whose every test needs root; the derived fixture names the reason.
class RootOnlyTest : public testing::Test {
 protected:
  explicit RootOnlyTest(std::string reason) : reason_(std::move(reason)) {}
  void SetUp() override {
    if (!IsRoot()) GTEST_SKIP() << reason_;
  }

 private:
  std::string reason_;
};

}  // namespace testsupport

// For a single test of another fixture: skips the rest of the test body unless root.
// A macro, since a skip inside a helper function would only leave the helper.
#define SKIP_UNLESS_ROOT(reason)                            \
  do {                                                      \
    if (!::testsupport::IsRoot()) GTEST_SKIP() << (reason); \
  } while (false)
