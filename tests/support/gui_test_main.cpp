// Entry of the GUI test programs: GoogleTest inside a started (not running) wx
// application with an active event loop, as handlers see it in the real program.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/init.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/codepage.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/TestSupport.h"
#ifndef _WIN32
#include "tests/support/PrivateXServer.h"
#endif

namespace {

class TestApplication : public wxApp {
 public:
  bool OnInit() override { return true; }
};

// A wx assert becomes a test failure instead of a modal dialog that would hang the run.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg) {
  ADD_FAILURE() << "wx assert " << cond.utf8_str() << " in " << func.utf8_str() << " at "
                << file.utf8_str() << ":" << line << ": " << msg.utf8_str();
}

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(TestApplication);

int main(int argc, char** argv) {
  testsupport::PrepareSandbox(argv[0]);
  testing::InitGoogleTest(&argc, argv);
  // Listing the tests needs no display (CTest lists them before running).
  if (testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();

#ifndef _WIN32
  // A program that needs a screen of its own (ZENTRIVO_TEST_SCREEN, e.g. "2560x1600x24")
  // gets a private X server instead of the shared one; the server outlives the toolkit.
  // Windows programs (under Wine) all draw on the one screen of the test command.
  std::unique_ptr<testsupport::PrivateXServer> ownScreen;
  if (const char* geometry = std::getenv("ZENTRIVO_TEST_SCREEN")) {
    ownScreen = std::make_unique<testsupport::PrivateXServer>(geometry);
    if (ownScreen->Display().empty()) {
      std::fprintf(stderr, "cannot start an X server with the screen %s (is Xvfb there?)\n",
                   geometry);
      return 1;
    }
    setenv("DISPLAY", ownScreen->Display().c_str(), 1);
  }
#endif

  platform::InitProcessLocale();
  wxSetAssertHandler(FailOnAssert);
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
    std::fprintf(stderr, "cannot start the toolkit (is DISPLAY set?)\n");
    return 1;
  }
  wxInitAllImageHandlers();
  // As the launcher does: the brand font is registered before any window exists.
  testsupport::RegisterBrandFont();
  int result = 0;
  {
    wxGUIEventLoop loop;
    wxEventLoopActivator activate(&loop);
    result = RUN_ALL_TESTS();
  }
  testsupport::UnregisterBrandFont();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return result;
}
