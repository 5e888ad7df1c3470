// The brand font: really drawn in the registered face, with an em of the requested number
// of pixels at any screen resolution.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <gtk/gtk.h>
#endif
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/font.h>
#include <wx/image.h>

#include <memory>

#include "tests/support/GuiTestSupport.h"
#include "tests/support/WindowsSkip.h"
#include "ui/look/BrandFont.h"

namespace {

// Height of the ink of the text drawn black on white, in pixel rows.
int InkHeight(const wxFont& font, const wxString& text) {
  wxBitmap bitmap(300, 200, 24);
  wxMemoryDC dc(bitmap);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  dc.SetFont(font);
  dc.SetTextForeground(*wxBLACK);
  dc.DrawText(text, 10, 10);
  dc.SelectObject(wxNullBitmap);
  const wxImage image = bitmap.ConvertToImage();
  int top = -1;
  int bottom = -1;
  for (int y = 0; y < image.GetHeight(); ++y) {
    for (int x = 0; x < image.GetWidth(); ++x) {
      if (image.GetRed(x, y) < 160) {
        if (top < 0) top = y;
        bottom = y;
        break;
      }
    }
  }
  return top < 0 ? 0 : bottom - top + 1;
}

#ifndef _WIN32
// Sets the screen's resolution setting (Xft.dpi) for the life of the object.
class ScopedScreenResolution {
 public:
  explicit ScopedScreenResolution(int dpi) {
    g_object_get(gtk_settings_get_default(), "gtk-xft-dpi", &old_, nullptr);
    g_object_set(gtk_settings_get_default(), "gtk-xft-dpi", dpi * 1024, nullptr);
  }
  ~ScopedScreenResolution() {
    g_object_set(gtk_settings_get_default(), "gtk-xft-dpi", old_, nullptr);
  }
  ScopedScreenResolution(const ScopedScreenResolution&) = delete;
  ScopedScreenResolution& operator=(const ScopedScreenResolution&) = delete;

 private:
  int old_ = -1;
};
#endif

}  // namespace

TEST(BrandFontTest, ResolvesToTheRegisteredFaceAtThePixelHeight) {
  for (int pixels : {14, 16}) {
    std::unique_ptr<wxFont> font(CreateBrandFont(pixels));
    ASSERT_TRUE(font->IsOk());
    EXPECT_EQ(font->GetFaceName(), "OrvantaTesselLatin 500");
    // What the system really draws with, not what was asked for.
    const testsupport::ResolvedFace face = testsupport::ResolveFace(*font);
    EXPECT_EQ(face.family, "OrvantaTesselLatin 500") << pixels << " px";
    EXPECT_NEAR(face.pixelSize, pixels, 0.01) << pixels << " px";
  }
}

TEST(BrandFontTest, TextIsFourteenPixelsHigh) {
  std::unique_ptr<wxFont> font(CreateBrandFont(14));
  // The face's capitals are 745/1024 em high: 10.2 pixels of a 14-pixel em (anti-aliasing
  // may touch one more row). A 14-point request would give 13 or 14.
  const int capitals = InkHeight(*font, "H");
  EXPECT_GE(capitals, 10);
  EXPECT_LE(capitals, 11);
  // A line holds the face's ascent and descent (1239/1024 em): 17 pixels, rounded up per
  // side by Pango.
  wxBitmap scratch(1, 1);
  wxMemoryDC dc(scratch);
  dc.SetFont(*font);
  const int lineHeight = dc.GetTextExtent("Start").GetHeight();
  EXPECT_GE(lineHeight, 17);
  EXPECT_LE(lineHeight, 18);
}

TEST(BrandFontTest, PixelHeightIgnoresTheScreenResolutionSetting) {
#ifdef _WIN32
  SKIP_ON_WINDOWS("Windows fixes the screen resolution for the session: it cannot change here");
#else
  std::unique_ptr<wxFont> brandAt96(CreateBrandFont(14));
  const wxFont pointsAt96(wxFontInfo(10.5).FaceName("OrvantaTesselLatin 500"));
  const int brandCapitals = InkHeight(*brandAt96, "H");
  const int pointCapitals = InkHeight(pointsAt96, "H");

  ScopedScreenResolution doubled(192);
  std::unique_ptr<wxFont> brandAt192(CreateBrandFont(14));
  EXPECT_EQ(InkHeight(*brandAt192, "H"), brandCapitals);
  EXPECT_NEAR(testsupport::ResolveFace(*brandAt192).pixelSize, 14.0, 0.01);
  // A point size grows with the setting.
  EXPECT_GE(InkHeight(pointsAt96, "H"), 2 * pointCapitals - 1);
#endif
}
