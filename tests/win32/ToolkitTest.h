// Tests that make the toolkit's windows: the toolkit is started once per test program
// (without a running event loop) and ended after its last test.
#pragma once

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/init.h>

class ToolkitTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (wxTheApp != nullptr) return;
    wxApp::SetInstance(new wxApp());
    int argc = 0;
    wxChar** argv = nullptr;
    ASSERT_TRUE(wxEntryStart(argc, argv));
  }
};

// Ends the toolkit after the program's last test.
class ToolkitEnvironment : public testing::Environment {
 public:
  void TearDown() override {
    if (wxTheApp != nullptr) wxEntryCleanup();
  }
};

inline testing::Environment* const kToolkitEnvironment =
    testing::AddGlobalTestEnvironment(new ToolkitEnvironment);
