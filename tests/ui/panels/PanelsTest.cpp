// The four choice panels in the main window: messages, buttons, geometry and colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "tests/ui/panels/PanelTestSupport.h"
#include "ui/look/Palette.h"

namespace {

using uitest::PixelAt;
using uitest::Rgb;

struct ExpectedButton {
  int id;
  FlatButtonStyle style;
  wxRect rect;  // in the panel
};

// Pixels of the panel's part of the shot in the rect (panel coordinates) that are (nearly)
// the text colour.
int WhitePixels(const wxImage& shot, const wxRect& rect) {
  int count = 0;
  for (int y = rect.y; y <= rect.GetBottom(); ++y) {
    for (int x = rect.x; x <= rect.GetRight(); ++x) {
      if (uitest::Near(PixelAt(shot, wxPoint(x, 386 + y)), ColourText, 8)) ++count;
    }
  }
  return count;
}

// The smallest rectangle (panel coordinates) holding every pixel of the area that text
// drawn in white has lightened, its smoothed edges included.
wxRect InkBounds(const wxImage& shot, const wxRect& area) {
  int left = area.GetRight() + 1;
  int right = area.x - 1;
  for (int y = area.y; y <= area.GetBottom(); ++y) {
    for (int x = area.x; x <= area.GetRight(); ++x) {
      const wxColour pixel = PixelAt(shot, wxPoint(x, 386 + y));
      if (pixel.Red() < 128 || pixel.Green() < 128 || pixel.Blue() < 128) continue;
      left = std::min(left, x);
      right = std::max(right, x);
    }
  }
  return wxRect(left, area.y, right - left + 1, area.height);
}

}  // namespace

TEST_F(PanelTest, EachPanelShowsItsMessageOverItsButtons) {
  const struct {
    const char* what;
    wxEventType report;  // 0: the panel on show from the start
    const std::type_info& panel;
    const char* message;
    std::vector<ExpectedButton> buttons;
    const char* screenshot;
  } cases[] = {
      {"PanelWait", 0, typeid(PanelWait), "Please wait...", {}, nullptr},
      {"PanelStart", EVT_SHOW_PANEL_START, typeid(PanelStart),
       "Orvanta Zentrivo is installed on your computer.\nDo you want to start Orvanta Zentrivo ?",
       {{1, Primary, wxRect(308, 94, 112, 26)}}, "main_window_panel_start.png"},
      {"PanelStartOrDownload", EVT_SHOW_PANEL_START_OR_DOWNLOAD, typeid(PanelStartOrDownload),
       "There is an update available for Orvanta Zentrivo.\nDo you want to update?",
       {{0, Secondary, wxRect(244, 94, 112, 26)}, {1, Primary, wxRect(372, 94, 112, 26)}},
       "main_window_panel_start_or_download.png"},
      {"PanelDownload", EVT_SHOW_PANEL_DOWNLOAD, typeid(PanelDownload),
       "Orvanta Zentrivo is not installed on your computer.\n"
       "Do you want to download Orvanta Zentrivo?",
       {{1, Primary, wxRect(308, 94, 112, 26)}}, "main_window_panel_download.png"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    ChoicePanel* panel = test.report != 0 ? ShowChoice(test.report) : ShownPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(typeid(*panel), test.panel);
    EXPECT_EQ(panel->GetRect(), wxRect(0, 386, 728, 152));
    EXPECT_EQ(panel->GetName(), "panel");

    const auto texts = uitest::ChildrenOf<wxStaticText>(panel);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->GetLabel(), test.message);
    EXPECT_EQ(texts[0]->GetRect(), wxRect(40, 23, 648, 48));
    EXPECT_EQ(texts[0]->GetName(), "staticText");
    EXPECT_NEAR(testsupport::ResolveFace(texts[0]->GetFont()).pixelSize, 16, 0.01);

    const auto buttons = uitest::ChildrenOf<FlatButton>(panel);
    ASSERT_EQ(buttons.size(), test.buttons.size());
    const wxImage shot = uitest::Screenshot(window);
    if (test.screenshot != nullptr) {
      testsupport::SaveScreenshot(window, uitest::ScreenshotPath(test.screenshot));
    }
    for (const ExpectedButton& expected : test.buttons) {
      FlatButton* button = Button(panel, expected.id);
      ASSERT_NE(button, nullptr) << expected.id;
      EXPECT_EQ(button->GetRect(), expected.rect) << expected.id;
      EXPECT_TRUE(button->IsEnabled());
      EXPECT_EQ(Rgb(PixelAt(shot, wxPoint(expected.rect.x + 8, 386 + expected.rect.y + 13))),
                Rgb(ButtonColourTable[expected.style].normalBackground))
          << expected.id;
    }

    // The panel's ground, the message in white inside its box, nothing white above, between
    // or below.
    for (const wxPoint at : {wxPoint(2, 2), wxPoint(725, 149), wxPoint(30, 100),
                             wxPoint(700, 100)}) {
      EXPECT_EQ(Rgb(PixelAt(shot, at + wxPoint(0, 386))), Rgb(ColourBackground));
    }
    EXPECT_GT(WhitePixels(shot, wxRect(40, 23, 648, 48)), 40);
    EXPECT_EQ(WhitePixels(shot, wxRect(0, 0, 728, 23)), 0);
    EXPECT_EQ(WhitePixels(shot, wxRect(0, 71, 728, 23)), 0);
    EXPECT_EQ(WhitePixels(shot, wxRect(0, 120, 728, 32)), 0);
    // The message centred on the panel: its ink as far from the left edge as from the right.
    const wxRect ink = InkBounds(shot, wxRect(0, 23, 728, 48));
    EXPECT_NEAR(ink.x + ink.width / 2.0, 364, 2) << ink.x << " " << ink.width;
  }
}
