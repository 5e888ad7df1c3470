#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/com.h"
#include "system/CPLSystem.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowsSkip.h"

namespace {

namespace com = platform::com;
using testsupport::ScopedEnv;

class CurrentOS : public testing::Test {
 protected:
  void UseOsRelease(const std::string& content) { testsupport::WriteFile(file_, content); }
  static int CplLines(const std::string& text) {
    return testsupport::CountLinesContaining(testsupport::LogFile(), text);
  }

  testsupport::TempDir dir_;
  std::string file_ = dir_ / "os-release";
  ScopedEnv redirect_{"ZENTRIVO_OS_RELEASE", file_};
};

// Runs GetCurrentOS on a fresh thread after preparing its apartment; reports the caption
// and the thread's apartment before and after.
struct ThreadRun {
  std::string caption;
  com::Apartment apartmentAfter = com::Apartment::None;
  int countAfter = -1;
};

ThreadRun RunOnThread(com::Apartment prepared) {
  ThreadRun run;
  std::thread([&] {
    if (prepared != com::Apartment::None) com::InitializeThread(prepared);
    run.caption = CPL::CPLSystem::GetCurrentOS();
    run.apartmentAfter = com::CurrentApartment();
    run.countAfter = com::InitializationCount();
    if (prepared != com::Apartment::None) com::UninitializeThread();
  }).join();
  return run;
}

// The caption of the system the test runs on: on Windows what WMI answers (Wine's own
// caption), on Linux the pretty name of the file written by the test.
void ExpectSystemCaption(const std::string& caption) {
#ifdef _WIN32
  EXPECT_EQ(caption.rfind("Microsoft Windows", 0), 0u) << caption;
#else
  EXPECT_EQ(caption, "Debian GNU/Linux 12 (bookworm)");
#endif
}

TEST_F(CurrentOS, CaptionIsPrettyNameOnEveryKindOfThreadAndTheApartmentIsBalanced) {
  UseOsRelease("NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n");
  const ThreadRun fresh = RunOnThread(com::Apartment::None);
  ExpectSystemCaption(fresh.caption);
  EXPECT_EQ(fresh.apartmentAfter, com::Apartment::None);
  EXPECT_EQ(fresh.countAfter, 0);

  // A thread that already lives in a single-threaded apartment (like the UI thread).
  const ThreadRun single = RunOnThread(com::Apartment::SingleThreaded);
  ExpectSystemCaption(single.caption);
  EXPECT_EQ(single.apartmentAfter, com::Apartment::SingleThreaded);
  EXPECT_EQ(single.countAfter, 1);

  // Process security was set by the first call; later ones accept "too late".
  ExpectSystemCaption(RunOnThread(com::Apartment::None).caption);
  EXPECT_EQ(CplLines("Communicator"), 0);
  EXPECT_EQ(CplLines(" CPL "), 0);
}

TEST_F(CurrentOS, AMultithreadedApartmentGivesNotAvailable) {
  UseOsRelease("PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
  const int before = CplLines("CPL ConnectCOM:");
  const ThreadRun run = RunOnThread(com::Apartment::MultiThreaded);
  EXPECT_EQ(run.caption, "n/a");
  EXPECT_EQ(run.apartmentAfter, com::Apartment::MultiThreaded);
  EXPECT_EQ(run.countAfter, 1);
  EXPECT_EQ(CplLines("CPL ConnectCOM:"), before + 1);
  EXPECT_GE(CplLines("CoInitializeEx failed"), 1);
}

TEST_F(CurrentOS, WithoutAReadableFileTheConnectionFails) {
  SKIP_ON_WINDOWS("the caption comes from WMI there, not from os-release");
  const int before = CplLines("ConnectServer failed");
  EXPECT_EQ(RunOnThread(com::Apartment::None).caption, "n/a");
  EXPECT_EQ(CplLines("ConnectServer failed"), before + 1);
  EXPECT_EQ(com::InitializationCount(), 0);
}

TEST_F(CurrentOS, ReadsPrettyNameAsOsReleaseWritesIt) {
  SKIP_ON_WINDOWS("the caption comes from WMI there, not from os-release");
  const std::pair<std::string, std::string> cases[] = {
      {"PRETTY_NAME='Single Quoted'\n", "Single Quoted"},
      {"PRETTY_NAME=Bare\n", "Bare"},
      {"PRETTY_NAME=\"Say \\\"hi\\\" \\\\ \\$HOME\"\n", "Say \"hi\" \\ $HOME"},
      {"PRETTY_NAME=\"Débian «12»\"\r\n", "Débian «12»"},
      {"# no pretty name\nNAME=Thing\n", "Linux"},  // the documented default
      {"PRETTY_NAME=\"\"\n", "n/a"},                  // an empty caption is not taken
      {"PRETTY_NAME=\"\xff\xfe\"\n", "n/a"},          // nor one that is not UTF-8
  };
  for (const auto& [content, caption] : cases) {
    UseOsRelease(content);
    EXPECT_EQ(CPL::CPLSystem::GetCurrentOS(), caption) << content;
  }
  EXPECT_EQ(com::InitializationCount(), 0);
}

}  // namespace
