// A frame with the whole brand look for people to judge: header with logo and close
// glyphs, the background artwork, a choice panel, both button styles in all four looks and
// the progress bar. Saved as build/screenshots/look_showcase.png.
#include <gtest/gtest.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <chrono>
#include <memory>

#include "tests/support/GuiTestSupport.h"
#include "tests/ui/controls/BrandFrame.h"
#include "ui/controls/FlatButton.h"
#include "ui/controls/ProgressBar.h"
#include "ui/look/BrandFont.h"
#include "ui/look/Palette.h"
#include "ui/look/PngResource.h"
#include "ui/look/ResourceIds.h"

namespace {

wxStaticBitmap* Picture(wxWindow* parent, int id, const wxSize& shown, const wxPoint& at) {
  // The loaded bitmap is freed on return, and the static bitmap is given a scaled one. A missing
  // resource records a failure and yields nullptr, while the rest of the showcase is still built.
  std::unique_ptr<wxBitmap> loaded(LoadPngResource(id));
  EXPECT_NE(loaded, nullptr) << id;
  if (!loaded) return nullptr;
  return new wxStaticBitmap(parent, wxID_ANY, ScaleBitmap(*loaded, shown), at);
}

wxStaticText* Text(wxWindow* parent, const wxString& text, int pixels, const wxColour& colour) {
  // The label keeps its own copy of the reference-counted font, so the created font can be freed
  // when the call ends.
  std::unique_ptr<wxFont> font(CreateBrandFont(pixels));
  auto* label = new wxStaticText(parent, wxID_ANY, text);
  label->SetFont(*font);
  label->SetForegroundColour(colour);
  return label;
}

// Puts the button in a look by sending it the mouse events that lead there.
void ShowLook(FlatButton* button, int look) {
  // Look numbers index the names in LookSheet: 0 Normal, 1 Hover, 2 Pressed, 3 Disabled. Look 0
  // sends nothing.
  if (look == 3) button->Disable();
  if (look == 1 || look == 2) {
    // The events go straight to the button's handler instead of through the window system, so the
    // look holds wherever the real pointer is. Pressed first gets the motion, then the press.
    wxMouseEvent motion(wxEVT_MOTION);
    motion.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(motion);
  }
  if (look == 2) {
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    down.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(down);
  }
}

wxPanel* Header(wxWindow* parent) {
  // The header fills the top 50 rows; the close glyph is shown twice side by side, hovered and
  // normal.
  auto* header = new wxPanel(parent, wxID_ANY, wxPoint(0, 0), wxSize(728, 50));
  header->SetBackgroundColour(ColourTitleBar);
  Picture(header, kResourceTitleLogo, kTitleLogoShownSize, wxPoint(20, 12));
  Picture(header, kResourceCloseHover, kCloseGlyphShownSize, wxPoint(650, 15));
  Picture(header, kResourceCloseNormal, kCloseGlyphShownSize, wxPoint(678, 15));
  return header;
}

// The choice panel with an update on offer, as the main window shows it.
wxPanel* ChoicePanel(wxWindow* parent) {
  // This is the stack of the 728-pixel-high frame: header from 0 to 50, artwork from 50, this
  // panel from 386 to 538, a 1-pixel divider at 538, and the sheet from 539 to 728.
  auto* panel = new wxPanel(parent, wxID_ANY, wxPoint(0, 386), wxSize(728, 152));
  panel->SetBackgroundColour(ColourBackground);
  auto* column = new wxBoxSizer(wxVERTICAL);
  // Stretch spacers above and below centre the text and the buttons vertically in the 152-pixel
  // panel.
  column->AddStretchSpacer();
  column->Add(Text(panel, "Orvanta Zentrivo 3.2.0 is available. Update now or start version 3.1.4.",
                   16, ColourText),
              0, wxALIGN_CENTER_HORIZONTAL);
  column->AddSpacer(24);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(new FlatButton(panel, wxID_ANY, "Start", Secondary));
  buttons->AddSpacer(16);
  buttons->Add(new FlatButton(panel, wxID_ANY, "Update", Primary));
  column->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL);
  column->AddStretchSpacer();
  panel->SetSizer(column);
  panel->Layout();
  return panel;
}

// Both styles in the four looks, and the progress bar.
wxPanel* LookSheet(wxWindow* parent) {
  auto* divider = new wxPanel(parent, wxID_ANY, wxPoint(40, 538), wxSize(648, 1));
  divider->SetBackgroundColour(wxColour(52, 64, 88));
  auto* sheet = new wxPanel(parent, wxID_ANY, wxPoint(0, 539), wxSize(728, 189));
  sheet->SetBackgroundColour(ColourBackground);
  const char* looks[] = {"Normal", "Hover", "Pressed", "Disabled"};
  // Indexed [look][row], with row 0 labelling the Primary button of that look and row 1 the
  // Secondary one.
  const char* labels[][2] = {{"Download", "Cancel"}, {"Update", "Start"}, {"Try again", "Cancel"},
                             {"Download", "Cancel"}};
  // Three rows of four columns: the look names, then the Primary buttons, then the Secondary ones,
  // with 10 pixels between rows and 40 between columns.
  auto* grid = new wxFlexGridSizer(3, 4, 10, 40);
  for (int look = 0; look < 4; ++look) {
    grid->Add(Text(sheet, looks[look], 14, wxColour(166, 184, 207)), 0, wxALIGN_CENTER);
  }
  for (int row = 0; row < 2; ++row) {
    for (int look = 0; look < 4; ++look) {
      const FlatButtonStyle style = row == 0 ? Primary : Secondary;
      auto* button = new FlatButton(sheet, wxID_ANY, labels[look][row], style);
      ShowLook(button, look);
      grid->Add(button, 0, wxALIGN_CENTER);
    }
  }
  auto* progress = new wxBoxSizer(wxHORIZONTAL);
  auto* bar = new ProgressBar(sheet, wxSize(428, 8), "progressBar");
  // 62 matches the percentage in the text beside the bar.
  bar->value = 62;
  progress->Add(bar, 0, wxALIGN_CENTER_VERTICAL);
  progress->AddSpacer(16);
  progress->Add(Text(sheet, "Downloading Zentrivo Installer  62%", 14, ColourText), 0,
                wxALIGN_CENTER_VERTICAL);

  auto* column = new wxBoxSizer(wxVERTICAL);
  column->AddStretchSpacer();
  column->Add(grid, 0, wxALIGN_CENTER_HORIZONTAL);
  column->AddSpacer(28);
  column->Add(progress, 0, wxALIGN_CENTER_HORIZONTAL);
  column->AddStretchSpacer();
  sheet->SetSizer(column);
  sheet->Layout();
  return sheet;
}

}  // namespace

TEST(ShowcaseTest, SavesAScreenshotOfTheLook) {
  wxPanel* root = CreateBrandFrame("Zentrivo Launcher", wxPoint(0, 0), wxSize(728, 728));
  wxWindow* frame = root->GetParent();
  Header(root);
  Picture(root, kResourceBackground, kBackgroundShownSize, wxPoint(0, 50));
  ChoicePanel(root);
  LookSheet(root);
  frame->Show();
  testsupport::PumpUntil([frame] { return frame->IsShownOnScreen(); });
  // The extra wait gives every child time to paint before the capture.
  testsupport::PumpFor(std::chrono::milliseconds(400));

  const std::string path = testsupport::ScreenshotFolder() + "/look_showcase.png";
  // A failed save fails the test and prints the path.
  EXPECT_TRUE(testsupport::SaveScreenshot(frame, path)) << path;
  frame->Destroy();
  testsupport::PumpFor(std::chrono::milliseconds(30));
}
