// A top-level window of style 0 (no caption, no border bits), as the main window is made:
// under the Windows toolkit it must come out bare, its whole size client area.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>

#include <windows.h>

#include "platform/window_frame.h"
#include "tests/win32/ToolkitTest.h"

namespace {

class Win32WindowFrame : public ToolkitTest {};

TEST_F(Win32WindowFrame, StyleZeroGivesABareWindowOfTheFullSize) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "bare", wxDefaultPosition, wxSize(728, 538),
                            platform::TopLevelWindowStyle(0));
  frame->Show();
  const LONG style = GetWindowLongW(static_cast<HWND>(frame->GetHWND()), GWL_STYLE);
  EXPECT_EQ(style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME), 0) << std::hex << style;
  EXPECT_EQ(frame->GetSize(), wxSize(728, 538));
  EXPECT_EQ(frame->GetClientSize(), wxSize(728, 538));
  frame->Destroy();
}

TEST_F(Win32WindowFrame, AWindowWithACaptionKeepsItsFrame) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "framed", wxDefaultPosition, wxSize(400, 300),
                            platform::TopLevelWindowStyle(wxDEFAULT_FRAME_STYLE));
  const LONG style = GetWindowLongW(static_cast<HWND>(frame->GetHWND()), GWL_STYLE);
  EXPECT_EQ(style & WS_CAPTION, WS_CAPTION) << std::hex << style;
  EXPECT_NE(frame->GetClientSize(), frame->GetSize());
  frame->Destroy();
}

}  // namespace
