#include <gtest/gtest.h>
#include <unistd.h>

#include "system/ModuleFolder.h"
#include "system/strutils.h"
#include "tests/support/TestSupport.h"

TEST(ModuleFolder, IsTheFolderOfTheRunningProgram) {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  const std::string path(self, static_cast<std::size_t>(n));
  EXPECT_EQ(strutils::WideToMB(GetModuleFolder()), path.substr(0, path.rfind('/')));
}
