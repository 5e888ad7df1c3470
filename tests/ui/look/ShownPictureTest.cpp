// Pictures brought to their shown size for windows of each scale factor: the shown-size copy
// alone at factor 1, the full-resolution data beside it above 1.
#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/bmpbndl.h>
#include <wx/image.h>

#include <functional>
#include <memory>
#include <vector>

#include "ui/look/PngResource.h"
#include "ui/look/ResourceIds.h"
#include "ui/look/ShownPicture.h"

namespace {

wxImage Stored(int id) {
  const std::unique_ptr<wxBitmap> loaded(LoadPngResource(id));
  return loaded && loaded->IsOk() ? loaded->ConvertToImage() : wxImage();
}

// The stored picture halved (or kept) by the program's own scaling.
wxImage Scaled(int id, const wxSize& shown) {
  const std::unique_ptr<wxBitmap> loaded(LoadPngResource(id));
  return loaded ? ScaleBitmap(*loaded, shown).ConvertToImage() : wxImage();
}

// Pixels that differ in alpha, or in colour where anything shows; -1 for another size.
int DifferingPixels(const wxImage& a, const wxImage& b) {
  if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize()) return -1;
  int differing = 0;
  for (int y = 0; y < a.GetHeight(); ++y) {
    for (int x = 0; x < a.GetWidth(); ++x) {
      const int alpha = a.HasAlpha() ? a.GetAlpha(x, y) : 255;
      if (alpha != (b.HasAlpha() ? b.GetAlpha(x, y) : 255)) {
        ++differing;
      } else if (alpha != 0 && (a.GetRed(x, y) != b.GetRed(x, y) ||
                                a.GetGreen(x, y) != b.GetGreen(x, y) ||
                                a.GetBlue(x, y) != b.GetBlue(x, y))) {
        ++differing;
      }
    }
  }
  return differing;
}

// Every load LoadShownPicture makes, in order; gSource answers them.
std::vector<int> gLoads;
std::function<wxBitmap*(int)> gSource;
wxBitmap* RecordingLoader(int id) {
  gLoads.push_back(id);
  return gSource(id);
}

class ShownPictureTest : public testing::Test {
 protected:
  void SetUp() override {
    gLoads.clear();
    gSource = &LoadPngResource;
    previous_ = SetPictureLoader(&RecordingLoader);
  }
  void TearDown() override { SetPictureLoader(previous_); }

 private:
  PictureLoader previous_ = nullptr;
};

const struct Picture {
  int id;
  wxSize shown;
  int fullData;   // the resource holding the picture at twice its shown size
  int shownData;  // the resource decoded at factor 1
} kPictures[] = {
    {kResourceBackground, kBackgroundShownSize, kResourceBackground, kResourceBackgroundShown},
    {kResourceCloseNormal, kCloseGlyphShownSize, kResourceCloseNormal, kResourceCloseNormal},
    {kResourceCloseHover, kCloseGlyphShownSize, kResourceCloseHover, kResourceCloseHover},
    {kResourceTitleLogo, kTitleLogoShownSize, kResourceTitleLogo2x, kResourceTitleLogo}};

}  // namespace

TEST_F(ShownPictureTest, AtFactorOneOnlyTheShownSizeCopyIsMade) {
  for (const Picture& picture : kPictures) {
    SCOPED_TRACE(picture.id);
    gLoads.clear();
    const wxBitmapBundle bundle = LoadShownPicture(picture.id, picture.shown, 1.0);
    ASSERT_TRUE(bundle.IsOk());
    EXPECT_EQ(bundle.GetDefaultSize(), picture.shown);
    const wxBitmap shown = bundle.GetBitmap(wxDefaultSize);
    EXPECT_EQ(shown.GetSize(), picture.shown);
    EXPECT_EQ(shown.GetScaleFactor(), 1.0);
    // Pixel for pixel what halving the stored picture gives, also where a halved copy is
    // stored beside it: that copy must be made again whenever the artwork changes.
    EXPECT_EQ(DifferingPixels(shown.ConvertToImage(), Scaled(picture.id, picture.shown)), 0);
    // One decode, of the smallest data there is, and no double-size twin looked up.
    EXPECT_EQ(gLoads, std::vector<int>{picture.shownData});
  }
}

TEST_F(ShownPictureTest, WithoutAUsableHalvedCopyTheFullDataIsHalved) {
  const struct {
    const char* what;
    std::function<wxBitmap*()> copy;
  } cases[] = {
      {"missing", [] { return nullptr; }},
      {"undecodable", [] { return new wxBitmap(); }},
      {"of another size", [] { return LoadPngResource(kResourceBackground); }},
  };
  const wxImage halved = Scaled(kResourceBackground, kBackgroundShownSize);
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    gLoads.clear();
    gSource = [&test](int id) {
      return id == kResourceBackgroundShown ? test.copy() : LoadPngResource(id);
    };
    const wxBitmapBundle bundle =
        LoadShownPicture(kResourceBackground, kBackgroundShownSize, 1.0);
    ASSERT_TRUE(bundle.IsOk());
    const wxBitmap shown = bundle.GetBitmap(wxDefaultSize);
    EXPECT_EQ(shown.GetSize(), kBackgroundShownSize);
    EXPECT_EQ(DifferingPixels(shown.ConvertToImage(), halved), 0);
    EXPECT_EQ(gLoads, (std::vector<int>{kResourceBackgroundShown, kResourceBackground}));
  }
}

TEST_F(ShownPictureTest, AtFactorTwoTheToolkitGetsTheFullResolutionData) {
  for (const Picture& picture : kPictures) {
    SCOPED_TRACE(picture.id);
    gLoads.clear();
    const wxBitmapBundle bundle = LoadShownPicture(picture.id, picture.shown, 2.0);
    ASSERT_TRUE(bundle.IsOk());
    // Same logical size; the bitmap drawn at factor 2 is the stored data, pixel for pixel.
    EXPECT_EQ(bundle.GetDefaultSize(), picture.shown);
    ASSERT_EQ(bundle.GetPreferredBitmapSizeAtScale(2.0), picture.shown * 2);
    const wxBitmap drawn = bundle.GetBitmap(picture.shown * 2);
    EXPECT_EQ(drawn.GetScaleFactor(), 2.0);
    EXPECT_EQ(DifferingPixels(drawn.ConvertToImage(), Stored(picture.fullData)), 0);
    // A picture stored at twice its size is decoded once; the logo's twin is a second file.
    std::vector<int> loads{picture.id};
    if (picture.fullData != picture.id) loads.push_back(picture.fullData);
    EXPECT_EQ(gLoads, loads);
  }
}

TEST_F(ShownPictureTest, TheFullDataServesFromFactorTwoUp) {
  // GTK knows whole factors only; 1.5 stands for the fractional factors of other systems.
  const struct {
    double factor;
    bool fullData;
  } cases[] = {{1.5, false}, {3.0, true}};
  const wxImage twin = Stored(kResourceTitleLogo2x);
  for (const auto& test : cases) {
    SCOPED_TRACE(test.factor);
    gLoads.clear();
    const wxBitmapBundle bundle =
        LoadShownPicture(kResourceTitleLogo, kTitleLogoShownSize, test.factor);
    ASSERT_TRUE(bundle.IsOk());
    EXPECT_EQ(bundle.GetDefaultSize(), kTitleLogoShownSize);
    if (!test.fullData) {
      EXPECT_EQ(gLoads, std::vector<int>{kResourceTitleLogo});
      continue;
    }
    // Nothing larger exists: the toolkit takes the double-size data and enlarges it.
    EXPECT_EQ(gLoads, (std::vector<int>{kResourceTitleLogo, kResourceTitleLogo2x}));
    ASSERT_EQ(bundle.GetPreferredBitmapSizeAtScale(test.factor), kTitleLogoShownSize * 2);
    EXPECT_EQ(DifferingPixels(bundle.GetBitmap(kTitleLogoShownSize * 2).ConvertToImage(), twin),
              0);
  }
}

TEST_F(ShownPictureTest, LogoWithoutAUsableTwinKeepsItsShownSizeCopy) {
  const struct {
    const char* what;
    std::function<wxBitmap*()> twin;
  } cases[] = {
      {"missing", [] { return nullptr; }},
      {"undecodable", [] { return new wxBitmap(); }},
      {"not twice the size", [] { return LoadPngResource(kResourceTitleLogo); }},
  };
  const wxImage logo = Stored(kResourceTitleLogo);
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    gSource = [&test](int id) {
      return id == kResourceTitleLogo2x ? test.twin() : LoadPngResource(id);
    };
    const wxBitmapBundle bundle = LoadShownPicture(kResourceTitleLogo, kTitleLogoShownSize, 2.0);
    ASSERT_TRUE(bundle.IsOk());
    EXPECT_EQ(bundle.GetDefaultSize(), kTitleLogoShownSize);
    EXPECT_EQ(DifferingPixels(bundle.GetBitmap(wxDefaultSize).ConvertToImage(), logo), 0);
  }
}

TEST_F(ShownPictureTest, AMissingOrUndecodablePictureGivesNothingAtAnyFactor) {
  const struct {
    const char* what;
    std::function<wxBitmap*(int)> source;
  } cases[] = {{"missing", [](int) { return nullptr; }},
               {"undecodable", [](int) { return new wxBitmap(); }}};
  for (const auto& test : cases) {
    gSource = test.source;
    for (double factor : {1.0, 2.0}) {
      SCOPED_TRACE(testing::Message() << test.what << " at " << factor);
      EXPECT_FALSE(LoadShownPicture(kResourceBackground, kBackgroundShownSize, factor).IsOk());
    }
  }
}
