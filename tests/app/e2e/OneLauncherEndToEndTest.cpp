// One launcher per user: a second start while one runs brings the running one to the
// front and ends with 0 without a check or a download of its own, also while the first
// downloads into the installer folder; a launcher killed outright does not block the next.
#include <gtest/gtest.h>
#include <wx/frame.h>

#include <chrono>
#include <memory>
#include <string>

#include "tests/app/AppTestSupport.h"
#include "tests/app/e2e/LauncherSession.h"
#include "tests/app/e2e/ScreenChecks.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/PolicyServer.h"
#include "tests/support/TestCertificates.h"

namespace {

using apptest::AppFolder;
using e2e::Button;
using e2e::Clock;
using e2e::Contains;
using e2e::LauncherSession;
using e2e::MillisecondsSince;
using e2e::Screen;
using e2e::ShownPercent;
using e2e::ShownWindow;
using namespace std::chrono_literals;

const char* const kCover = "#FF00FF";
const char* const kBroughtForward = "Another launcher is running; it was brought to the front";

// The colour of one pixel of the screen, as ImageMagick writes it ("#RRGGBB").
std::string ScreenPixel(int x, int y) {
  const testsupport::ProcessResult shot = testsupport::RunProcess(
      {"import", "-window", "root", "-depth", "8", "-crop", "1x1+" + std::to_string(x) + "+" + std::to_string(y), "txt:-"});
  // "# ImageMagick pixel enumeration: ..." first, then "0,0: (...)  #RRGGBB  srgb(...)".
  const std::size_t line = shot.output.find("\n0,0:");
  const std::size_t at = line == std::string::npos ? line : shot.output.find('#', line);
  return at == std::string::npos ? "" : shot.output.substr(at, 7);
}

// A plain window of this test program, of a colour no launcher window has, laid over the
// rectangle: what the user had opened over the launcher before starting it again.
class CoverWindow {
 public:
  explicit CoverWindow(const ShownWindow& over)
      : frame_(new wxFrame(nullptr, wxID_ANY, "cover", wxPoint(over.x, over.y), wxSize(over.width, over.height),
                           wxBORDER_NONE | wxFRAME_NO_TASKBAR)) {
    frame_->SetBackgroundColour(wxColour(255, 0, 255));
    frame_->Show();
    frame_->Raise();
  }
  ~CoverWindow() { frame_->Destroy(); }
  CoverWindow(const CoverWindow&) = delete;
  CoverWindow& operator=(const CoverWindow&) = delete;

 private:
  wxFrame* frame_;
};

// Pumps this program's events (the cover window's) until the screen pixel has that
// colour, or not, as asked.
bool WaitForPixel(int x, int y, const std::string& colour, bool wanted, std::chrono::milliseconds limit) {
  return testsupport::PumpUntil([&] { return (ScreenPixel(x, y) == colour) == wanted; }, limit);
}

class OneLauncher : public testing::Test {
 protected:
  AppFolder folder_;
};

// The first launcher downloads into the installer folder under a window laid over it; the
// second start leaves that folder alone, asks nothing of the server, brings the first's
// windows back above the cover and ends with 0 at once. The first runs on to its installer.
TEST_F(OneLauncher, SecondStartBringsTheRunningOneForwardAndEnds) {
  testsupport::TempDir www;
  const std::string archive =
      apptest::MakeInstallerArchive(www.Path(), folder_.Marker("installer"), 4 * 1024 * 1024);
  testsupport::HttpTestServer files(www.Path());
  testsupport::PolicyServer server(
      testsupport::TestCertificates(), "localhost",
      apptest::PolicyAnswer(TEST_POLICY_PORT, "1.0.0", files.Url("/pacedfile/32768/100/Installer.zip"),
                            apptest::DigestOf(archive)));

  LauncherSession first(folder_);
  ASSERT_TRUE(first.WaitForShown("PanelDownload", 20s));
  first.Click(Button(first, "PanelDownload"));
  ASSERT_TRUE(first.WaitFor([](const Screen& s) { return ShownPercent(s) >= 5; }, 20s));
  ASSERT_EQ(folder_.DownloadedFiles().size(), 1u);
  const Screen downloading = first.Now();
  const ShownWindow window = *downloading.Find("MainDlg");
  const ShownWindow popup = *downloading.Find("ProgressPopup");
  // A point of the window beside the popup, and one of the popup's title strip, which
  // lies over the window's artwork: each has its own colour only while its window is on top.
  const int windowX = window.x + 20, windowY = window.y + window.height - 20;
  const int popupX = popup.x + popup.width - 6, popupY = popup.y + 6;
  const std::string windowColour = ScreenPixel(windowX, windowY);
  const std::string popupColour = ScreenPixel(popupX, popupY);

  CoverWindow cover(window);
  ASSERT_TRUE(WaitForPixel(windowX, windowY, kCover, true, 5s)) << "the cover window did not cover the launcher";
  ASSERT_EQ(ScreenPixel(popupX, popupY), kCover);
  const std::size_t requestsBefore = server.Requests().size();

  const std::string secondLog = folder_.Path() + "/second.log";
  LauncherSession second(folder_, {"ZENTRIVO_LOG_FILE=" + secondLog}, {}, "second");
  const Clock::time_point started = Clock::now();
  const auto code = second.WaitExit(10s);
  ASSERT_TRUE(code.has_value()) << "the second launcher did not end";
  EXPECT_EQ(*code, 0) << second.Output();
  EXPECT_LT(MillisecondsSince(started), 5000);
  EXPECT_FALSE(second.Now().Has("MainDlg"));
  // Its one log line says what it did; no check, no exchange, no download.
  EXPECT_EQ(testsupport::ReadLines(secondLog).size(), 1u) << testsupport::ReadFile(secondLog);
  EXPECT_EQ(testsupport::CountLinesContaining(secondLog, kBroughtForward), 1);
  EXPECT_FALSE(Contains(second.Output(), "Resp:")) << second.Output();
  EXPECT_EQ(server.Requests().size(), requestsBefore);

  // The first launcher's window and its popup above the cover again.
  EXPECT_TRUE(WaitForPixel(windowX, windowY, windowColour, true, 5s)) << ScreenPixel(windowX, windowY);
  EXPECT_TRUE(WaitForPixel(popupX, popupY, popupColour, true, 5s)) << ScreenPixel(popupX, popupY);
  first.Screenshot("e2e_second_start_brought_forward");

  // Its download went on in the same folder and ends in the installer.
  const auto firstCode = first.WaitExit(60s);
  ASSERT_TRUE(firstCode.has_value()) << "the first launcher did not end";
  EXPECT_EQ(*firstCode, 0);
  EXPECT_TRUE(testsupport::WaitFor([&] { return testsupport::FileExists(folder_.Marker("installer")); }, 10s));
  EXPECT_EQ(folder_.LogLines("Failed to download Zentrivo"), 0);
}

// A launcher killed outright leaves its lock file and socket behind (Linux); the next start
// is a normal one all the same, and brings itself forward for a start after it.
TEST_F(OneLauncher, KilledLauncherDoesNotBlockTheNextStart) {
  {
    LauncherSession killed(folder_, {}, {}, "killed");
    ASSERT_TRUE(killed.WaitForShown("PanelWait", 20s));
    killed.Kill();
  }
#ifndef _WIN32
  // On Windows the lock is a named object of the system, gone with its process.
  ASSERT_TRUE(testsupport::FileExists(folder_.Path() + "/runtime/zentrivo-launcher.lock"));
#endif

  LauncherSession next(folder_, {}, {}, "next");
  ASSERT_TRUE(next.WaitForShown("PanelDownload", 20s));
  EXPECT_FALSE(next.WaitExit(0ms).has_value());
  EXPECT_EQ(folder_.LogLines(kBroughtForward), 0);

  LauncherSession later(folder_, {}, {}, "later");
  const auto code = later.WaitExit(10s);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0);
  EXPECT_EQ(folder_.LogLines(kBroughtForward), 1);
  EXPECT_TRUE(next.Now().Has("PanelDownload"));
}

}  // namespace
