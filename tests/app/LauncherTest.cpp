// The application object's handling of log-off and shutdown, in process: its event table
// answers both session events itself, so the toolkit's own handling (closing the windows,
// or vetoing) never runs. The launcher object here is not started; only its events run.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>

#include <chrono>
#include <memory>

#include "app/Launcher.h"
#include "tests/support/GuiTestSupport.h"

namespace {

TEST(LauncherSession, LogOffAndShutdownAreNeverVetoedAndCloseNothing) {
  wxAppConsole* const testApp = wxApp::GetInstance();
  auto launcher = std::make_unique<Launcher>();
  wxApp::SetInstance(testApp);  // the test program's application stays the running one
  auto* frame = new wxFrame(nullptr, wxID_ANY, "open window");
  frame->Show();

  wxCloseEvent query(wxEVT_QUERY_END_SESSION);
  query.SetCanVeto(true);
  EXPECT_TRUE(launcher->ProcessEvent(query));
  EXPECT_FALSE(query.GetVeto());

  wxCloseEvent end(wxEVT_END_SESSION);
  end.SetCanVeto(false);
  EXPECT_TRUE(launcher->ProcessEvent(end));
  testsupport::PumpFor(std::chrono::milliseconds(200));
  EXPECT_TRUE(frame->IsShown());
  EXPECT_FALSE(wxPendingDelete.Member(frame));

  frame->Destroy();
  launcher.reset();
  wxApp::SetInstance(testApp);
}

}  // namespace
