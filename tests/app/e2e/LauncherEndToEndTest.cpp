// The whole launcher as a user meets it: the real program started as a process of its
// own from a folder beside the test CA, every location redirected into a test folder, the
// reference policy server on the loopback port the test program is built with, the HTTP
// test server holding the installer archive, real clicks in the test command's Xvfb. Each
// test is one start of the launcher (the check alone takes 3 to 6 seconds), so related
// steps share a start.
#include <gtest/gtest.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "build_config.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/e2e/LauncherSession.h"
#include "tests/app/e2e/ScreenChecks.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/PolicyServer.h"
#include "tests/support/TestCertificates.h"

namespace {

using apptest::AppFolder;
using e2e::Button;
using e2e::Clock;
using e2e::CloseButtonEnabled;
using e2e::Contains;
using e2e::ErrorText;
using e2e::Idle;
using e2e::LauncherSession;
using e2e::MillisecondsSince;
using e2e::Screen;
using e2e::ShownPercent;
using e2e::ShownWindow;
using namespace std::chrono_literals;

#ifdef _WIN32
constexpr bool kMayStopAtTheLength = true;
#else
constexpr bool kMayStopAtTheLength = false;
#endif

const char* const kCancelled = "Failed to download Zentrivo, ret: 19";
const char* const kInvalidFile = "The downloaded file is invalid.";
const char* const kCommunicationFailed =
    "An error occurred while communicating with the server. Please check network connection and try again.";
const char* const kLaunchFailed = "An error occurred while trying to Launch.";
const char* const kDownloadFailed = "An error occurred while downloading Zentrivo installer.";

std::unique_ptr<testsupport::PolicyServer> Serve(const std::string& version, const std::string& url = "",
                                                 const std::string& hash = "") {
  return std::make_unique<testsupport::PolicyServer>(testsupport::TestCertificates(), "localhost",
                                                     apptest::PolicyAnswer(TEST_POLICY_PORT, version, url, hash));
}

class LauncherEndToEnd : public testing::Test {
 protected:
  AppFolder folder_;
};

#ifdef _WIN32
// The text of one window and of its children.
std::string TextOf(HWND window) {
  std::string text;
  const auto append = [](HWND each, LPARAM into) {
    wchar_t buffer[1024] = {};
    GetWindowTextW(each, buffer, 1024);
    std::string& out = *reinterpret_cast<std::string*>(into);
    for (const wchar_t* c = buffer; *c != L'\0'; ++c) out += *c < 0x80 ? static_cast<char>(*c) : '?';
    out += '\n';
    return TRUE;
  };
  append(window, reinterpret_cast<LPARAM>(&text));
  EnumChildWindows(window, append, reinterpret_cast<LPARAM>(&text));
  return text;
}

// A GUI program on Windows has no console: the toolkit shows its messages in message boxes
// of the system, one at a time. Reads each box and closes it by its OK until the program
// ends; returns the texts read.
std::string AnswerMessageBoxes(LauncherSession& launcher) {
  std::string texts;
  const Clock::time_point end = Clock::now() + 20s;
  while (!launcher.WaitExit(100ms) && Clock::now() < end) {
    HWND box = FindWindowW(L"#32770", nullptr);  // the dialog class of message boxes
    if (box == nullptr) continue;
    // The box can be found before its message is in it (the static text, id 0xFFFF).
    testsupport::WaitFor([box] { return GetWindowTextLengthW(GetDlgItem(box, 0xFFFF)) > 0; }, 5s);
    texts += TextOf(box);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    testsupport::WaitFor([box] { return !IsWindow(box); }, 5s);
  }
  return texts;
}
#endif

TEST_F(LauncherEndToEnd, UnknownOptionEndsStartUpWithTheUsage) {
  LauncherSession launcher(folder_, {}, {"--no-such-option"});
#ifdef _WIN32
  const std::string shown = AnswerMessageBoxes(launcher);
#endif
  const auto code = launcher.WaitExit(20s);
  ASSERT_TRUE(code.has_value());
  EXPECT_NE(*code, 0);
#ifdef _WIN32
  EXPECT_TRUE(Contains(shown, "Unknown long option 'no-such-option'")) << shown;
  EXPECT_TRUE(Contains(shown, "Usage:")) << shown;
#else
  EXPECT_TRUE(Contains(launcher.Output(), "Usage:")) << launcher.Output();
#endif
  EXPECT_FALSE(launcher.Now().Has("MainDlg"));
}

// Not installed: PanelDownload after the 3-second pause without asking the server; the
// download shows its progress and runs to the installer, and the program ends.
TEST_F(LauncherEndToEnd, NotInstalledOffersDownloadThatRunsTheInstaller) {
  testsupport::TempDir www;
  const std::string archive =
      apptest::MakeInstallerArchive(www.Path(), folder_.Marker("installer"), 4 * 1024 * 1024);
  testsupport::HttpTestServer files(www.Path());
  const auto server = Serve("1.0.0", files.Url("/pacedfile/65536/40/Installer.zip"), apptest::DigestOf(archive));

  LauncherSession launcher(folder_);
  ASSERT_TRUE(launcher.WaitForShown("PanelWait"));
  const Clock::time_point shown = Clock::now();
  EXPECT_FALSE(CloseButtonEnabled(launcher.Now()));
  launcher.Screenshot("e2e_panel_wait");
  ASSERT_TRUE(launcher.WaitForShown("PanelDownload"));
  EXPECT_GE(MillisecondsSince(shown), 2500);
  EXPECT_TRUE(launcher.WaitFor(CloseButtonEnabled, 5s));
  EXPECT_TRUE(server->Requests().empty());
  launcher.Screenshot("e2e_panel_download");

  launcher.Click(Button(launcher, "PanelDownload"));
  ASSERT_TRUE(launcher.WaitFor([](const Screen& s) { return s.Has("ProgressPopup") && !CloseButtonEnabled(s); }, 10s));
  // About half-way: the bar and the percentage in a screenshot.
  EXPECT_TRUE(launcher.WaitFor([](const Screen& s) { return ShownPercent(s) >= 40; }, 20s));
  launcher.Screenshot("e2e_progress_popup");
  const auto code = launcher.WaitExit(60s);
  ASSERT_TRUE(code.has_value()) << "the launcher did not end";
  EXPECT_EQ(*code, 0);
  EXPECT_TRUE(testsupport::WaitFor([&] { return testsupport::FileExists(folder_.Marker("installer")); }, 10s));
  EXPECT_EQ(server->Requests().size(), 1u);
}

#ifdef _WIN32
// The file opened and shared with nobody: Windows starts no program from it meanwhile.
class HeldOpen {
 public:
  explicit HeldOpen(const std::string& path)
      : file_(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)) {
    EXPECT_NE(file_, INVALID_HANDLE_VALUE) << GetLastError();
  }
  ~HeldOpen() {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  }
  HeldOpen(const HeldOpen&) = delete;
  HeldOpen& operator=(const HeldOpen&) = delete;

 private:
  HANDLE file_;
};
#endif

// Installed with the server's version: Start. A start that fails reports it without the
// link and gives the panel back when the popup is closed; a start that works ends the
// program. The start fails on Linux for a tool without execute bits, on Windows for a tool
// file held open by another.
TEST_F(LauncherEndToEnd, InstalledCurrentVersionOffersStart) {
  apptest::InstallTool(folder_, "1.2.3", false);
  const auto server = Serve("1.2.3");
#ifdef _WIN32
  LauncherSession launcher(folder_);
#else
  testsupport::TempDir noOpener;  // no desktop opener for a file that is not executable
  LauncherSession launcher(folder_, {"PATH=" + noOpener.Path()});
#endif
  ASSERT_TRUE(launcher.WaitForShown("PanelStart", 30s));
  EXPECT_TRUE(launcher.WaitFor(CloseButtonEnabled, 5s));
  launcher.Screenshot("e2e_panel_start");
#ifdef _WIN32
  std::optional<HeldOpen> held(std::in_place, folder_.ToolPath());
#endif

  launcher.Click(Button(launcher, "PanelStart"));
  ASSERT_TRUE(launcher.WaitForShown("ErrorPopup_Download"));
  const Screen failed = launcher.Now();
  EXPECT_TRUE(Contains(failed.Texts("ErrorPopup_Download"), kLaunchFailed)) << failed.Texts("ErrorPopup_Download");
  EXPECT_FALSE(Contains(failed.Texts("ErrorPopup_Download"), "Or visit"));
  EXPECT_FALSE(failed.Link("ErrorPopup_Download").has_value());
  EXPECT_FALSE(failed.Buttons("PanelStart").at(0).enabled);
  EXPECT_FALSE(CloseButtonEnabled(failed));
  launcher.Screenshot("e2e_error_popup_without_link");

  launcher.Click(Button(launcher, "ErrorPopup_Download"));
  EXPECT_TRUE(launcher.WaitFor([](const Screen& s) { return !s.Has("ErrorPopup_Download") && Idle(s, "PanelStart"); }, 5s));

#ifdef _WIN32
  held.reset();
#else
  chmod(folder_.ToolPath().c_str(), 0755);
#endif
  launcher.Click(Button(launcher, "PanelStart"));
  const auto code = launcher.WaitExit(20s);
  ASSERT_TRUE(code.has_value()) << "the launcher did not end";
  EXPECT_EQ(*code, 0);
  EXPECT_TRUE(testsupport::WaitFor([&] { return testsupport::FileExists(folder_.Marker("tool")); }, 10s));
}

// Installed with another version: Start or Update. An archive that fails its digest is
// reported with the link and deleted; a server that refuses the connection is reported
// with the link too.
TEST_F(LauncherEndToEnd, OtherVersionOffersUpdateAndReportsItsFailures) {
  apptest::InstallTool(folder_, "1.2.3");
  testsupport::TempDir www;
  const std::string archive = apptest::MakeInstallerArchive(www.Path(), folder_.Marker("installer"));
  testsupport::WriteFile(www / "other", "other content");
  testsupport::HttpTestServer files(www.Path());
  auto server = Serve("1.2.4", files.Url("/file/Installer.zip"), apptest::DigestOf(www / "other"));
  LauncherSession launcher(folder_);
  ASSERT_TRUE(launcher.WaitForShown("PanelStartOrDownload", 30s));
  ASSERT_EQ(launcher.Now().Buttons("PanelStartOrDownload").size(), 2u);
  launcher.Screenshot("e2e_panel_start_or_download");

  launcher.Click(Button(launcher, "PanelStartOrDownload", 1));  // Update
  ASSERT_TRUE(launcher.WaitForShown("ErrorPopup_Download"));
  EXPECT_TRUE(Contains(ErrorText(launcher), std::string(kInvalidFile) + " Or visit")) << ErrorText(launcher);
  const auto link = launcher.Now().Link("ErrorPopup_Download");
  ASSERT_TRUE(link.has_value());
  EXPECT_EQ(link->label, "Orvanta Zentrivo Download Page");
  EXPECT_EQ(link->url, std::string("https://") + buildconfig::kDownloadPageHost + "/consumer-storage/zentrivo/");
  EXPECT_TRUE(folder_.DownloadedFiles().empty());
  launcher.Screenshot("e2e_error_popup_with_link");
  launcher.Click(Button(launcher, "ErrorPopup_Download"));
  ASSERT_TRUE(launcher.WaitFor([](const Screen& s) { return Idle(s, "PanelStartOrDownload"); }, 5s));

  server.reset();  // the port now refuses connections
  launcher.Click(Button(launcher, "PanelStartOrDownload", 1));
  ASSERT_TRUE(launcher.WaitForShown("ErrorPopup_Download", 30s));
  EXPECT_TRUE(Contains(ErrorText(launcher), std::string(kCommunicationFailed) + " Or visit")) << ErrorText(launcher);
  EXPECT_TRUE(launcher.Now().Link("ErrorPopup_Download").has_value());
  launcher.Click(Button(launcher, "ErrorPopup_Download"));
  ASSERT_TRUE(launcher.WaitFor([](const Screen& s) { return Idle(s, "PanelStartOrDownload"); }, 5s));

  launcher.Click(*launcher.Now().CloseButton());
  const auto code = launcher.WaitExit(20s);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0);
  EXPECT_FALSE(testsupport::FileExists(folder_.Marker("installer")));
}

// Cancel gives the window back at once whatever the server does: one that sends a byte a
// second, one that sends the headers and then nothing, and a fast one stopped halfway.
TEST_F(LauncherEndToEnd, CancelGivesThePanelBackAtOnce) {
  testsupport::HttpTestServer files;
  const std::string urls[] = {
      files.Url("/slow/500000000/Installer.zip"),
      files.Url("/stall/500000000/Installer.zip"),
      files.Url("/paced/67108864/262144/25/Installer.zip"),  // 64 MiB in about 6.5 s
  };
  LauncherSession launcher(folder_);
  ASSERT_TRUE(launcher.WaitForShown("PanelDownload"));
  int cancels = 0;
  for (const std::string& url : urls) {
    SCOPED_TRACE(url);
    const auto server = Serve("1.0.0", url, "");
    launcher.Click(Button(launcher, "PanelDownload"));
    ASSERT_TRUE(launcher.WaitForShown("ProgressPopup", 10s));
    const bool fast = Contains(url, "/paced/");
    if (fast) {
      ASSERT_TRUE(launcher.WaitFor([](const Screen& s) { return ShownPercent(s) >= 20; }, 20s));
    } else {
      std::this_thread::sleep_for(1500ms);  // the transfer is under way
    }
    const Screen now = launcher.Now();
    const auto cancel = now.Buttons("ProgressPopup");
    ASSERT_EQ(cancel.size(), 1u) << "shown: " << now.Texts("");
    launcher.Click(cancel[0]);
    const Clock::time_point clicked = Clock::now();
    ASSERT_TRUE(launcher.WaitFor([](const Screen& s) { return Idle(s, "PanelDownload"); }, 5s));
    EXPECT_LT(MillisecondsSince(clicked), 1000);
    EXPECT_FALSE(launcher.Now().Has("ErrorPopup_Download"));
    EXPECT_TRUE(folder_.DownloadedFiles().empty());
    EXPECT_EQ(folder_.LogLines(kCancelled), ++cancels);
  }
  launcher.Click(*launcher.Now().CloseButton());
  const auto code = launcher.WaitExit(20s);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0);
}

// An archive server that sends more than it announced, a byte at a time: the progress
// popup keeps an enabled Cancel and never shows more than 100 % while the five attempts
// fail, and the download ends in its error; in a second try Cancel still stops it.
// WinINet may stop reading at the announced length (Windows' own does), so that an attempt
// ends complete there and the digest refuses the archive instead.
TEST_F(LauncherEndToEnd, AnOverrunningArchiveServerNeverTakesCancelAway) {
  testsupport::HttpTestServer files;
  const auto server = Serve("1.0.0", files.Url("/overrun/1/1/600/Installer.zip"), "");
  LauncherSession launcher(folder_);
  ASSERT_TRUE(launcher.WaitForShown("PanelDownload"));

  launcher.Click(Button(launcher, "PanelDownload"));
  ASSERT_TRUE(launcher.WaitForShown("ProgressPopup", 10s));
  int highest = 0;
  bool cancelTakenAway = false;
  const bool failed = launcher.WaitFor([&](const Screen& s) {
    if (s.Has("ErrorPopup_Download")) return true;
    if (s.Has("ProgressPopup")) {
      const auto cancel = s.Buttons("ProgressPopup");
      cancelTakenAway = cancelTakenAway || cancel.size() != 1 || !cancel[0].enabled;
      highest = std::max(highest, ShownPercent(s));
    }
    return false;
  });
  ASSERT_TRUE(failed) << "the download did not end";
  EXPECT_FALSE(cancelTakenAway);
  EXPECT_LE(highest, 100);
  if (kMayStopAtTheLength && Contains(ErrorText(launcher), kInvalidFile)) {
    // An attempt ended complete at the announced byte, which the digest then refused.
    EXPECT_LT(folder_.LogLines("Failed to download Zentrivo, ret: 20"), 5);
    EXPECT_TRUE(launcher.Now().Link("ErrorPopup_Download").has_value());
    EXPECT_TRUE(folder_.DownloadedFiles().empty());
    EXPECT_TRUE(e2e::DismissError(launcher, "PanelDownload"));
    EXPECT_TRUE(e2e::CloseLauncher(launcher));
    return;
  }
  EXPECT_EQ(highest, 100);
  EXPECT_TRUE(Contains(ErrorText(launcher), kDownloadFailed)) << ErrorText(launcher);
  EXPECT_TRUE(launcher.Now().Link("ErrorPopup_Download").has_value());
  EXPECT_EQ(folder_.LogLines("Failed to download Zentrivo, ret: 20"), 5);
  EXPECT_TRUE(folder_.DownloadedFiles().empty());
  launcher.Click(Button(launcher, "ErrorPopup_Download"));
  ASSERT_TRUE(launcher.WaitFor([](const Screen& s) { return Idle(s, "PanelDownload"); }, 5s));

  launcher.Click(Button(launcher, "PanelDownload"));
  ASSERT_TRUE(launcher.WaitFor([](const Screen& s) { return ShownPercent(s) == 100; }, 10s));
  launcher.Click(Button(launcher, "ProgressPopup"));
  const Clock::time_point clicked = Clock::now();
  ASSERT_TRUE(launcher.WaitFor([](const Screen& s) { return Idle(s, "PanelDownload"); }, 5s));
  EXPECT_LT(MillisecondsSince(clicked), 1000);
  EXPECT_FALSE(launcher.Now().Has("ErrorPopup_Download"));
  EXPECT_EQ(folder_.LogLines(kCancelled), 1);
  EXPECT_TRUE(folder_.DownloadedFiles().empty());

  launcher.Click(*launcher.Now().CloseButton());
  const auto code = launcher.WaitExit(20s);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0);
}

// A check that throws shows the check popup over PanelWait; Try again runs a new check
// (PanelWait stays), here one whose server cannot be reached: Start only.
TEST_F(LauncherEndToEnd, FailedCheckOffersTryAgain) {
  apptest::InstallTool(folder_, "1.2.3");
  LauncherSession launcher(folder_, {"ZENTRIVO_TEST_FAILING_CHECKS=1"});
  ASSERT_TRUE(launcher.WaitForShown("ErrorPopup_CheckInstall"));
  EXPECT_TRUE(launcher.Now().Has("PanelWait"));
  EXPECT_FALSE(CloseButtonEnabled(launcher.Now()));
  launcher.Screenshot("e2e_check_popup");
  const auto buttons = launcher.Now().Buttons("ErrorPopup_CheckInstall");
  ASSERT_EQ(buttons.size(), 2u);
  launcher.Click(buttons[1]);  // Try again, on the right
  ASSERT_TRUE(launcher.WaitFor([](const Screen& s) { return !s.Has("ErrorPopup_CheckInstall"); }, 5s));
  EXPECT_TRUE(launcher.Now().Has("PanelWait"));
  ASSERT_TRUE(launcher.WaitForShown("PanelStart", 30s));
  EXPECT_TRUE(launcher.WaitFor(CloseButtonEnabled, 5s));
  EXPECT_EQ(folder_.LogLines("Failed to communicate with the server"), 1);
  launcher.Click(*launcher.Now().CloseButton());
  const auto code = launcher.WaitExit(20s);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0);
}

TEST_F(LauncherEndToEnd, CancelInTheCheckPopupEndsTheProgram) {
  LauncherSession launcher(folder_, {"ZENTRIVO_TEST_FAILING_CHECKS=1"});
  ASSERT_TRUE(launcher.WaitForShown("ErrorPopup_CheckInstall"));
  const auto buttons = launcher.Now().Buttons("ErrorPopup_CheckInstall");
  ASSERT_EQ(buttons.size(), 2u);
  launcher.Click(buttons[0]);  // Cancel, on the left
  const auto code = launcher.WaitExit(20s);
  ASSERT_TRUE(code.has_value()) << "the launcher did not end";
  EXPECT_EQ(*code, 0);
}

}  // namespace
