// The process handler in process on Windows: it finds the tool at its fixed place in the
// system's programs folder (Wine's C:\Program Files (x86), taken one test at a time) and
// starts it through the shell. The tool is the shell-launch program of the build, which
// writes "marker" beside itself when started.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "app/IProcessHandler.h"
#include "platform/known_folders.h"
#include "system/strutils.h"
#include "tests/support/TestLocations.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace std::chrono_literals;

struct HandlerRelease {
  void operator()(IProcessHandler* handler) const { handler->Release(); }
};
using Handler = std::unique_ptr<IProcessHandler, HandlerRelease>;

std::string ToolFolder() {
  std::wstring programs;
  EXPECT_EQ(platform::GetKnownFolderPath(platform::KnownFolder::ProgramFilesX86, programs), 0);
  return strutils::WideToMB(programs) + "\\Orvanta\\Orvanta Zentrivo";
}

class ProcessHandlerLaunch : public testing::Test {
 protected:
  ~ProcessHandlerLaunch() override {
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(ToolFolder()).parent_path(), ignored);
  }
  testsupport::TestLocations locations_;
};

TEST_F(ProcessHandlerLaunch, FindsTheInstalledToolAndStartsIt) {
  Handler handler(CreateProcessHandler());
  handler->Initialize();
  EXPECT_FALSE(handler->CheckInstallation());
  EXPECT_FALSE(handler->LaunchZentrivo());  // nothing found, nothing to start

  testsupport::MakeFolders(ToolFolder());
  std::filesystem::copy_file(testsupport::BuildDir() + "/tests/shell_launch_marker.exe",
                             ToolFolder() + "\\OrvantaZentrivo.exe");
  EXPECT_TRUE(handler->CheckInstallation());
  EXPECT_TRUE(handler->LaunchZentrivo());
  EXPECT_TRUE(testsupport::WaitFor(
      [] { return testsupport::FileExists(ToolFolder() + "\\marker"); }, 10s));
}

}  // namespace
