// Pictures from the program's resources: lookup, decoding and the scaling step.
#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/mstream.h>

#include <memory>
#include <string>

#include "platform/resources.h"
#include "ui/look/PngResource.h"
#include "ui/look/ResourceIds.h"

namespace {

// The stored picture as decoded straight from the resource bytes, for comparison.
wxImage StoredPicture(int id) {
  platform::ResourceBytes bytes;
  if (!platform::FindResource(platform::kResourceTypeRcData, id, bytes)) return wxImage();
  wxMemoryInputStream stream(bytes.data, bytes.size);
  // A missing resource gives an invalid wxImage, so callers' IsOk assertions fail instead of
  // reading pixels from an empty picture.
  return wxImage(stream, wxBITMAP_TYPE_PNG);
}

}  // namespace

TEST(PngResourceTest, OnlyRcDataResourcesLoad) {
  // 104 exists, but as a "BINARY" resource; 999 does not exist at all.
  EXPECT_EQ(std::unique_ptr<wxBitmap>(LoadPngResource(kResourceBrandFont)), nullptr);
  EXPECT_EQ(std::unique_ptr<wxBitmap>(LoadPngResource(999)), nullptr);
}

TEST(PngResourceTest, PicturesHaveTheirStoredSizesAndAlpha) {
  const struct {
    int id;
    int width;
    int height;
  } pictures[] = {{kResourceBackground, 1456, 672},
                  {kResourceCloseNormal, 40, 40},
                  {kResourceCloseHover, 40, 40},
                  {kResourceTitleLogo, 240, 26},
                  {kResourceTitleLogo2x, 480, 52},
                  {kResourceBackgroundShown, 728, 336}};
  for (const auto& picture : pictures) {
    // LoadPngResource hands back a raw heap bitmap or nullptr; the unique_ptr takes ownership so
    // each loop pass frees it.
    std::unique_ptr<wxBitmap> bitmap(LoadPngResource(picture.id));
    ASSERT_NE(bitmap, nullptr) << picture.id;
    ASSERT_TRUE(bitmap->IsOk()) << picture.id;
    EXPECT_EQ(bitmap->GetWidth(), picture.width) << picture.id;
    EXPECT_EQ(bitmap->GetHeight(), picture.height) << picture.id;
    // 8-bit RGBA as stored: the header's bit depth and colour type (6 = RGBA).
    platform::ResourceBytes bytes;
    ASSERT_TRUE(platform::FindResource(platform::kResourceTypeRcData, picture.id, bytes));
    // The PNG header has an 8-byte signature, then an 8-byte chunk length and type, then 4-byte
    // width and height, so bit depth sits at offset 24 and colour type at 25; the size check keeps
    // both reads inside the buffer.
    ASSERT_GT(bytes.size, 26u);
    EXPECT_EQ(bytes.data[24], 8) << picture.id;
    EXPECT_EQ(bytes.data[25], 6) << picture.id;
  }
}

TEST(PngResourceTest, CloseGlyphsAreCrossesInTheirColoursOnTransparent) {
  const struct {
    int id;
    wxColour colour;
  } glyphs[] = {{kResourceCloseNormal, wxColour(166, 184, 207)},
                {kResourceCloseHover, wxColour(31, 168, 255)}};
  for (const auto& glyph : glyphs) {
    const wxImage image = StoredPicture(glyph.id);
    ASSERT_TRUE(image.IsOk());
    // Ink on both diagonals, none in the corners or between the arms.
    for (int at : {14, 20, 26}) {
      // Checks (14,14), (20,20) and (26,26) on the main diagonal.
      EXPECT_EQ(image.GetAlpha(at, at), 255) << glyph.id << " at " << at;
      // Checks (14,26), (20,20) and (26,14) on the other diagonal, so the centre (20,20) is
      // checked twice.
      EXPECT_EQ(image.GetAlpha(at, 40 - at), 255) << glyph.id << " at " << at;
    }
    // (0,0) and (39,39) are corners; (20,8) and (8,20) lie between the arms near the top and left
    // edges.
    for (const wxPoint empty : {wxPoint(0, 0), wxPoint(39, 39), wxPoint(20, 8), wxPoint(8, 20)}) {
      EXPECT_EQ(image.GetAlpha(empty.x, empty.y), 0) << glyph.id;
    }
    // Every pixel that shows anything has the glyph's colour; edges vary only in alpha.
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 40; ++x) {
        // Fully transparent pixels never show, so their colour values are not held to any rule.
        if (image.GetAlpha(x, y) == 0) continue;
        // ASSERT stops at the first wrong pixel, so one bad glyph reports once instead of for
        // every pixel of the 40×40 grid.
        ASSERT_EQ(wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)),
                  glyph.colour)
            << glyph.id << " at " << x << "," << y;
      }
    }
  }
}

TEST(PngResourceTest, BytesThatAreNotPngGiveAnInvalidBitmap) {
  platform::ResourceBytes png;
  ASSERT_TRUE(platform::FindResource(platform::kResourceTypeRcData, kResourceBackground, png));
  platform::ResourceBytes font;
  ASSERT_TRUE(platform::FindResource(platform::kResourceTypeBinary, kResourceBrandFont, font));
  const std::string text = "not a picture";
  const struct {
    const char* what;
    const void* data;
    std::size_t size;
  } cases[] = {{"text", text.data(), text.size()},
               {"a font", font.data, font.size},
               {"a cut-off PNG", png.data, 200},
               {"nothing", png.data, 0}};
  for (const auto& bytes : cases) {
    std::unique_ptr<wxBitmap> bitmap(DecodePng(bytes.data, bytes.size));
    // DecodePng returns an allocated bitmap even for bad input, so callers must check IsOk rather
    // than null.
    ASSERT_NE(bitmap, nullptr) << bytes.what;
    EXPECT_FALSE(bitmap->IsOk()) << bytes.what;
  }
}

TEST(PngResourceTest, ScalingToTheShownSizeKeepsEverySecondPixel) {
  std::unique_ptr<wxBitmap> loaded(LoadPngResource(kResourceBackground));
  ASSERT_NE(loaded, nullptr);
  const wxBitmap shown = ScaleBitmap(*loaded, kBackgroundShownSize);
  ASSERT_TRUE(shown.IsOk());
  // 728×336 is exactly half of the stored 1456×672.
  ASSERT_EQ(shown.GetSize(), wxSize(728, 336));

  // Nearest-neighbour: no new colours, no blur; pixel (x, y) is stored pixel (2x, 2y).
  const wxImage stored = StoredPicture(kResourceBackground);
  const wxImage scaled = shown.ConvertToImage();
  int differing = 0;
  for (int y = 0; y < 336; ++y) {
    for (int x = 0; x < 728; ++x) {
      // The last shown pixel (727, 335) maps to stored (1454, 670), still inside 1456×672.
      const int sx = 2 * x;
      const int sy = 2 * y;
      if (scaled.GetRed(x, y) != stored.GetRed(sx, sy) ||
          scaled.GetGreen(x, y) != stored.GetGreen(sx, sy) ||
          scaled.GetBlue(x, y) != stored.GetBlue(sx, sy)) {
        // Only colour is compared, not alpha; mismatches are counted so one total is reported
        // instead of one failure per pixel.
        ++differing;
      }
    }
  }
  EXPECT_EQ(differing, 0);
}

TEST(PngResourceTest, ScalingAnInvalidBitmapGivesAnInvalidBitmap) {
  // A default-constructed wxBitmap is invalid, and scaling must pass that on rather than produce a
  // blank picture.
  EXPECT_FALSE(ScaleBitmap(wxBitmap(), kCloseGlyphShownSize).IsOk());
}
