// The main window and its check popup on a screen of scale factor 2: the logical geometry
// of factor 1, every picture drawn from its full-resolution data.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "app/LauncherEvents.h"
#include "tests/support/WindowsSkip.h"
#include "tests/ui/windows/MainWindowFixture.h"
#include "ui/look/Palette.h"
#include "ui/look/PngResource.h"
#include "ui/look/ResourceIds.h"
#include "ui/popups/CommonPopup_Title.h"
#include "ui/popups/ErrorPopup_CheckInstall.h"

namespace {

using namespace std::chrono_literals;
using uitest::ChildrenOf;

#ifndef _WIN32
// This program always runs its windows at factor 2, on an X server of its own whose screen
// holds them (1456 x 1076 device pixels and more): both are set before the toolkit starts.
struct ScreenOfFactorTwo {
  ScreenOfFactorTwo() {
    setenv("GDK_SCALE", "2", 1);
    setenv("ZENTRIVO_TEST_SCREEN", "2560x1600x24", 1);
  }
} const kScreenOfFactorTwo;
#endif

constexpr int kFactor = 2;

wxImage Stored(int id) {
  const std::unique_ptr<wxBitmap> loaded(LoadPngResource(id));
  EXPECT_TRUE(loaded && loaded->IsOk()) << id;
  return loaded && loaded->IsOk() ? loaded->ConvertToImage() : wxImage();
}

wxRect InDevicePixels(const wxRect& logical) {
  return wxRect(logical.x * kFactor, logical.y * kFactor, logical.width * kFactor,
                logical.height * kFactor);
}

// 2 x 2 blocks of the shot inside rect whose four pixels are not all alike. A picture blown
// up from half its size has none; the full data has many.
int MixedBlocks(const wxImage& shot, const wxRect& rect) {
  int mixed = 0;
  for (int y = rect.y; y + 1 < rect.GetBottom(); y += 2) {
    for (int x = rect.x; x + 1 < rect.GetRight(); x += 2) {
      const wxColour first = uitest::PixelAt(shot, wxPoint(x, y));
      if (uitest::PixelAt(shot, wxPoint(x + 1, y)) != first ||
          uitest::PixelAt(shot, wxPoint(x, y + 1)) != first ||
          uitest::PixelAt(shot, wxPoint(x + 1, y + 1)) != first) {
        ++mixed;
      }
    }
  }
  return mixed;
}

// The shot shows the picture's full data over the ground, pixel for pixel, inside rect.
void ExpectFullData(const wxImage& shot, const wxRect& rect, int id, const wxColour& ground,
                    int tolerance = 3) {
  SCOPED_TRACE(id);
  const wxImage full = Stored(id);
  ASSERT_EQ(full.GetSize(), rect.GetSize());
  EXPECT_EQ(uitest::PixelsDifferingFromPicture(shot, rect, full, ground, tolerance), 0);
}

}  // namespace

class MainWindowAtFactorTwoTest : public MainWindowTest {
 protected:
  void SetUp() override {
    SKIP_ON_WINDOWS("Wine takes the scale factor from its prefix, not from an X server of its own");
    MainWindowTest::SetUp();
    ASSERT_EQ(window->GetDPIScaleFactor(), kFactor) << "GDK_SCALE did not reach the toolkit";
  }
};

TEST_F(MainWindowAtFactorTwoTest, SameLayoutWithEveryPictureFromItsFullData) {
  EXPECT_EQ(window->GetSize(), wxSize(728, 538));
  EXPECT_EQ(header->GetRect(), wxRect(0, 0, 728, 50));
  const auto logos = ChildrenOf<wxStaticBitmap>(header);
  ASSERT_EQ(logos.size(), 1u);
  EXPECT_EQ(logos[0]->GetRect(), wxRect(20, 12, 240, 26));
  EXPECT_EQ(closeButton->GetRect(), wxRect(678, 15, 20, 20));
  const auto pictures = ChildrenOf<wxStaticBitmap>(window);
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(pictures[0]->GetRect(), wxRect(0, 50, 728, 336));

  Report(EVT_SHOW_PANEL_DOWNLOAD);
  Report(EVT_CHECK_FINISHED);
  const wxImage shot = uitest::Screenshot(window);
  testsupport::SaveScreenshot(window, uitest::ScreenshotPath("main_window_scale2.png"));
  EXPECT_EQ(shot.GetSize(), wxSize(1456, 1076));

  const wxRect background = InDevicePixels(wxRect(0, 50, 728, 336));
  const wxRect logo = InDevicePixels(wxRect(20, 12, 240, 26));
  ExpectFullData(shot, background, kResourceBackground, ColourBackground);
  ExpectFullData(shot, logo, kResourceTitleLogo2x, ColourTitleBar);
  ExpectFullData(shot, InDevicePixels(wxRect(678, 15, 20, 20)), kResourceCloseNormal,
                 ColourTitleBar, 8);
  EXPECT_GT(MixedBlocks(shot, background), background.width * background.height / 16);
  EXPECT_GT(MixedBlocks(shot, logo), 0);
}

TEST_F(MainWindowAtFactorTwoTest, CheckPopupShowsTheFullSizeLogo) {
  Report(EVT_CHECK_FAILED);
  const auto popups = uitest::TopLevelWindowsOf<ErrorPopup_CheckInstall>();
  ASSERT_EQ(popups.size(), 1u);
  ErrorPopup_CheckInstall* popup = popups[0];
  testsupport::PumpUntil([popup] { return popup->IsShownOnScreen(); });
  const auto titles = ChildrenOf<CommonPopup_Title>(popup);
  ASSERT_EQ(titles.size(), 1u);
  const auto logos = ChildrenOf<wxStaticBitmap>(titles[0]);
  ASSERT_EQ(logos.size(), 1u);
  EXPECT_EQ(logos[0]->GetRect(), wxRect(28, 5, 240, 26));

  const wxImage shot = uitest::Screenshot(popup);
  testsupport::SaveScreenshot(popup, uitest::ScreenshotPath("error_popup_scale2.png"));
  EXPECT_EQ(shot.GetSize(), popup->GetSize() * kFactor);
  ExpectFullData(shot, InDevicePixels(wxRect(28, 5, 240, 26)), kResourceTitleLogo2x,
                 ColourTitleBar);
  popup->Close();
}
