// The progress bar's integer fill rule, as rendered on screen.
#include <gtest/gtest.h>
#include <wx/image.h>

#include <chrono>

#include "tests/support/GuiTestSupport.h"
#include "tests/ui/controls/BrandFrame.h"
#include "ui/controls/ProgressBar.h"
#include "ui/look/Palette.h"

namespace {

// Pixels of the bar's middle row that show the fill colour.
int FillPixels(ProgressBar* bar) {
  // Only pixels exactly equal to the fill colour count, so blended edge pixels are not counted as
  // fill.
  const wxImage image = testsupport::CaptureWindow(bar);
  const int y = image.GetHeight() / 2;
  int count = 0;
  for (int x = 0; x < image.GetWidth(); ++x) {
    const wxColour pixel(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    if (pixel == ColourProgressFill) ++count;
  }
  return count;
}

}  // namespace

TEST(ProgressBarTest, FillWidthIsValueTimesWidthOverRange) {
  wxPanel* panel = CreateBrandFrame("ProgressBarTest", wxPoint(40, 40), wxSize(460, 80));
  wxWindow* frame = panel->GetParent();
  auto* bar = new ProgressBar(panel, wxSize(400, 8), "progressBar");
  bar->Move(30, 36);
  frame->Show();
  testsupport::PumpUntil([bar] { return bar->IsShownOnScreen(); });
  // Every expected fill below is computed from this 400-pixel width.
  ASSERT_EQ(bar->GetSize(), wxSize(400, 8));

  const struct {
    int value;
    int fill;
  } cases[] = {{0, 0}, {50, 200}, {100, 400}, {101, 400}, {33, 132}, {1, 4}, {50, 200}};
  for (const auto& step : cases) {
    bar->value = step.value;
    bar->Refresh();
    bar->Update();
    // Polls for up to a second for the repaint before making the firm check.
    testsupport::PumpUntil([&] { return FillPixels(bar) == step.fill; },
                           std::chrono::milliseconds(1000));
    EXPECT_EQ(FillPixels(bar), step.fill) << "value " << step.value;
  }
  frame->Destroy();
  testsupport::PumpFor(std::chrono::milliseconds(30));
}
