/*
 * Entry of the plain test programs: sandbox first, then locale, then GoogleTest.
 */
#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "tests/support/TestSupport.h"

int main(int argc, char** argv) {
  testsupport::PrepareSandbox(argv[0]);
  platform::InitProcessLocale();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
