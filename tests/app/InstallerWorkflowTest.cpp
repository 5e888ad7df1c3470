// The installer workflow step by step: each step of a scripted process handler succeeds,
// fails, throws, or is cancelled by a real press of Cancel on the real progress popup,
// and the request must end with the right result, the popup in the right state, and no
// step still under way.
#include <gtest/gtest.h>
#include <wx/app.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/ActionResult.h"
#include "app/InstallerWorkflow.h"
#include "app/Launcher.h"
#include "app/LauncherEvents.h"
#include "app/ResultCode.h"
#include "tests/app/ScriptedProcessHandler.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/popups/PopupTestSupport.h"
#include "ui/controls/ProgressBar.h"
#include "ui/popups/ProgressPopup.h"

namespace {

using namespace std::chrono_literals;
using Outcome = ScriptedProcessHandler::Outcome;

const std::vector<std::string> kAllSteps = {"Communicate",    "ResetDownloadState",
                                            "DownloadInstaller", "CheckHash",
                                            "UnzipInstaller", "LaunchInstaller"};

// The steps of kAllSteps up to and including the named one.
std::vector<std::string> StepsUpTo(const std::string& last) {
  std::vector<std::string> steps;
  for (const std::string& step : kAllSteps) {
    steps.push_back(step);
    if (step == last) break;
  }
  return steps;
}

// The progress popup of one request, shown on its parent as the panel shows it.
class Request {
 public:
  Request() : popup(new ProgressPopup(parent.Get())) {
    popup->Show();
    popup->SetProgress(0, wxEmptyString);
    EXPECT_TRUE(testsupport::PumpUntil([this] { return popup->IsShownOnScreen(); }));
    bar = dynamic_cast<ProgressBar*>(wxWindow::FindWindowByName("Progress Bar", popup));
    const auto buttons = uitest::ChildrenOf<FlatButton>(popup);
    EXPECT_EQ(buttons.size(), 1u);
    if (!buttons.empty()) cancelAt = uitest::CentreOnScreen(buttons[0]);
    result.progressPopup = popup;
  }
  ~Request() { uitest::DestroyAndWait(popup); }
  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;

  // A real click on Cancel through the X server, from any thread. It waits in the
  // toolkit's queue until the workflow next lets the popup handle events; the pause
  // lets the click reach this program's connection first.
  void PressCancel() const {
    uitest::ClickFromOutside(cancelAt);
    std::this_thread::sleep_for(100ms);
  }

  ParentFrame parent;
  ProgressPopup* popup;
  ProgressBar* bar = nullptr;
  wxPoint cancelAt;
  ActionResult result;
};

// What a step does in a case.
enum Act {
  Pass,
  Fail,
  Throw,
  CancelThenPass,  // Cancel is pressed while the step runs; then it succeeds
  CancelThenFail,  // ... then it fails
  // The download only: Cancel is pressed while it runs and it stops when asked to,
  // failing as the downloader does.
  CancelAndStop,
  // The download only: Cancel is pressed during the last poll, while the download
  // completes.
  CancelAtLastPoll,
};

ScriptedProcessHandler::Step ScriptStep(Act act, const Request& request) {
  ScriptedProcessHandler::Step step;
  switch (act) {
    case Pass:
    case CancelThenPass:
    case CancelAtLastPoll:
      step.outcome = Outcome::Succeed;
      break;
    case Fail:
    case CancelThenFail:
    case CancelAndStop:
      step.outcome = Outcome::Fail;
      break;
    case Throw:
      step.outcome = Outcome::Throw;
      break;
  }
  if (act == CancelThenPass || act == CancelThenFail) {
    step.whileRunning = [&request] { request.PressCancel(); };
  }
  return step;
}

// Scripts the handler for the case. The download runs until the poll has seen it at
// least once, so the popup shows its percentage.
void Script(ScriptedProcessHandler& handler, const Request& request, Act communicate,
            Act download, Act checkHash, Act unzip, Act launch) {
  handler.communicate = ScriptStep(communicate, request);
  handler.download = ScriptStep(download, request);
  handler.checkHash = ScriptStep(checkHash, request);
  handler.unzip = ScriptStep(unzip, request);
  handler.launch = ScriptStep(launch, request);

  if (download == CancelAndStop) {
    handler.download.whileRunning = [&handler, &request] {
      request.PressCancel();
      EXPECT_TRUE(handler.WaitForCancelRequest(5s)) << "the workflow never asked the download to stop";
    };
  } else if (download == CancelAtLastPoll) {
    auto released = std::make_shared<std::atomic<bool>>(false);
    handler.download.whileRunning = [released] {
      EXPECT_TRUE(testsupport::WaitFor([&released] { return released->load(); }, 5s));
    };
    handler.onProgressPoll = [&handler, &request, released] {
      if (released->exchange(true)) return;
      request.PressCancel();
      EXPECT_TRUE(testsupport::WaitFor([&handler] { return handler.IsDownloadFinished(); }, 5s));
    };
  } else {
    handler.download.whileRunning = [&handler] { EXPECT_TRUE(handler.WaitForPoll(5s)); };
  }
}

struct Case {
  const char* name;
  Act communicate, download, checkHash, unzip, launch;
  int percent;  // what the download reports
  // Expected:
  bool throws;
  bool ok;
  int code;
  bool showDownloadLink;
  bool closed;     // the popup got 101 and is hidden
  int bar;         // the bar's value at the end
  bool cancelled;  // the popup's cancel flag
  bool stopAsked;  // CancelDownload was called
  const char* lastStep;
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const Case kCases[] = {
    // name                    comm   down   hash   unzip  launch  %   throws ok     code                   link   closed bar  cancel stop   last step
    {"Installed",              Pass,  Pass,  Pass,  Pass,  Pass,   42, false, true,  0,                     false, true,  101, false, false, "LaunchInstaller"},
    {"ServerRefused",          Fail,  Pass,  Pass,  Pass,  Pass,   42, false, false, CommunicationFailed,   true,  false, 0,   false, false, "Communicate"},
    {"DownloadFailed",         Pass,  Fail,  Pass,  Pass,  Pass,   42, false, false, DownloadFailed,        true,  true,  101, false, false, "DownloadInstaller"},
    {"DigestMismatch",         Pass,  Pass,  Fail,  Pass,  Pass,   42, false, false, InvalidDownloadedFile, true,  true,  101, false, false, "CheckHash"},
    {"UnzipFailed",            Pass,  Pass,  Pass,  Fail,  Pass,   42, false, false, UnzipFailed,           false, true,  101, false, false, "UnzipInstaller"},
    {"LaunchFailed",           Pass,  Pass,  Pass,  Pass,  Fail,   42, false, false, InstallerLaunchFailed, false, true,  101, false, false, "LaunchInstaller"},
    // A percentage above 100 is shown as 100: the popup stays open with its Cancel.
    {"PercentAboveMaximum",    Pass,  Pass,  Pass,  Pass,  Pass,   150, false, true, 0,                     false, true,  101, false, false, "LaunchInstaller"},

    // An exception leaves the workflow with the result as the panel sent it; the popup
    // stays for the panel to close.
    {"CommunicateThrows",      Throw, Pass,  Pass,  Pass,  Pass,   42, true,  false, 0,                     false, false, 0,   false, false, "Communicate"},
    {"DownloadThrows",         Pass,  Throw, Pass,  Pass,  Pass,   42, true,  false, 0,                     false, false, 42,  false, false, "DownloadInstaller"},
    {"CheckHashThrows",        Pass,  Pass,  Throw, Pass,  Pass,   42, true,  false, 0,                     false, false, 42,  false, false, "CheckHash"},
    {"UnzipThrows",            Pass,  Pass,  Pass,  Throw, Pass,   42, true,  false, 0,                     false, false, 42,  false, false, "UnzipInstaller"},
    {"LaunchThrows",           Pass,  Pass,  Pass,  Pass,  Throw,  42, true,  false, 0,                     false, false, 42,  false, false, "LaunchInstaller"},

    // Cancel is no error: ok without a code. The download is asked to stop.
    {"CancelDuringDownload",   Pass,  CancelAndStop, Pass, Pass, Pass, 150, false, true, 0,                 false, false, 100, true,  true,  "DownloadInstaller"},
    {"CancelAsDownloadEnds",   Pass,  CancelAtLastPoll, Pass, Pass, Pass, 42, false, true, 0,               false, false, 42,  true,  true,  "DownloadInstaller"},
    // A click while a later step runs is seen at the next step's start; that step still
    // runs to its end.
    {"CancelDuringValidation", Pass,  Pass,  CancelThenPass, Pass, Pass, 150, false, true, 0,               false, false, 100, true,  false, "UnzipInstaller"},
    // ... and the failure of the step it was pressed in comes first.
    {"CancelWhileDigestFails", Pass,  Pass,  CancelThenFail, Pass, Pass, 42, false, false, InvalidDownloadedFile, true, true, 101, true, false, "CheckHash"},
    // The installer starts all the same once unpacking is through.
    {"CancelDuringUnpacking",  Pass,  Pass,  Pass,  CancelThenPass, Pass, 42, false, true, 0,               false, true,  101, true,  false, "LaunchInstaller"},
    {"CancelDuringLaunch",     Pass,  Pass,  Pass,  Pass,  CancelThenPass, 42, false, true, 0,              false, true,  101, true,  false, "LaunchInstaller"},
    {"CancelWhileLaunchFails", Pass,  Pass,  Pass,  Pass,  CancelThenFail, 42, false, false, InstallerLaunchFailed, false, true, 101, true, false, "LaunchInstaller"},
};

class InstallerWorkflowCase : public testing::TestWithParam<Case> {};

TEST_P(InstallerWorkflowCase, EndsWithItsResultAndNoStepUnderWay) {
  const Case& c = GetParam();
  Request request;
  ScriptedProcessHandler handler;
  handler.downloadPercent = c.percent;
  Script(handler, request, c.communicate, c.download, c.checkHash, c.unzip, c.launch);

  InstallerWorkflow workflow(handler, *request.popup);
  if (c.throws) {
    EXPECT_THROW(workflow.Run(request.result), std::runtime_error);
  } else {
    EXPECT_NO_THROW(workflow.Run(request.result));
  }
  // Whatever the way out, every step the request started has ended, one at a time.
  EXPECT_EQ(handler.Running(), 0);
  EXPECT_LE(handler.MostRunningAtOnce(), 1);

  EXPECT_EQ(request.result.ok, c.ok);
  EXPECT_EQ(request.result.code, c.code);
  EXPECT_EQ(request.result.showDownloadLink, c.showDownloadLink);
  EXPECT_EQ(request.popup->IsShown(), !c.closed);
  ASSERT_NE(request.bar, nullptr);
  EXPECT_EQ(request.bar->value, c.bar);
  EXPECT_EQ(request.popup->IsCancelled(), c.cancelled);
  EXPECT_EQ(handler.CancelRequests() > 0, c.stopAsked);
  EXPECT_EQ(handler.Calls(), StepsUpTo(c.lastStep));
}

INSTANTIATE_TEST_SUITE_P(Steps, InstallerWorkflowCase, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& param) { return param.param.name; });

// The launcher's own handler of Download and Update runs the workflow with its process
// handler and keeps a standard exception from it inside.
TEST(LauncherDownload, RunsTheWorkflowAndKeepsAStandardExceptionInside) {
  const struct {
    const char* name;
    Act checkHash;
    bool ok;
    bool closed;
  } cases[] = {
      {"installed", Pass, true, true},
      {"digest check throws", Throw, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Request request;
    ScriptedProcessHandler handler;
    handler.downloadPercent = 42;
    Script(handler, request, Pass, Pass, c.checkHash, Pass, Pass);

    wxAppConsole* const testApp = wxApp::GetInstance();
    auto launcher = std::make_unique<Launcher>(&handler);
    wxApp::SetInstance(testApp);  // the test program's application stays the running one
    wxCommandEvent event(EVT_DOWNLOAD_ZENTRIVO);
    event.SetClientData(&request.result);
    EXPECT_NO_THROW(launcher->ProcessEvent(event));
    launcher.reset();
    wxApp::SetInstance(testApp);

    EXPECT_EQ(handler.Running(), 0);
    EXPECT_EQ(request.result.ok, c.ok);
    EXPECT_EQ(request.result.code, 0);
    EXPECT_FALSE(request.result.showDownloadLink);
    EXPECT_EQ(request.popup->IsShown(), !c.closed);
    EXPECT_FALSE(request.popup->IsCancelled());
  }
}

}  // namespace
