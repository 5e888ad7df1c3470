#include "ui/look/ShownPicture.h"

#include <memory>

#include "ui/look/PngResource.h"
#include "ui/look/ResourceIds.h"

namespace {

PictureLoader gLoader = &LoadPngResource;

using LoadedPicture = std::unique_ptr<wxBitmap>;

LoadedPicture Load(int id) {
  LoadedPicture loaded(gLoader(id));
  if (loaded && !loaded->IsOk()) loaded.reset();
  return loaded;
}

// The resource that holds a picture's data at twice its shown size when the picture itself
// is stored at its shown size.
int DoubleSizeTwin(int id) { return id == kResourceTitleLogo ? kResourceTitleLogo2x : 0; }

// The resource that holds a picture stored at twice its shown size already halved.
int ShownSizeTwin(int id) { return id == kResourceBackground ? kResourceBackgroundShown : 0; }

// The picture's halved copy when it is stored; invalid when it is not (or is not of the
// shown size), and the caller halves the full data itself.
wxBitmap StoredShownSize(int id, const wxSize& shownSize) {
  const int twin = ShownSizeTwin(id);
  const LoadedPicture stored = twin != 0 ? Load(twin) : nullptr;
  if (!stored || stored->GetSize() != shownSize) return wxBitmap();
  return *stored;
}

// The picture's data at twice its shown size as a bitmap of scale factor 2, taken from the
// loaded picture when it is stored that large (no second decode), else from its twin;
// invalid when there is none.
wxBitmap DoubleSize(int id, const wxBitmap& loaded, const wxSize& shownSize) {
  const wxSize doubled = shownSize * 2;
  wxBitmap data = loaded;
  if (data.GetSize() != doubled) {
    const int twin = DoubleSizeTwin(id);
    const LoadedPicture twinLoaded = twin != 0 ? Load(twin) : nullptr;
    if (!twinLoaded || twinLoaded->GetSize() != doubled) return wxBitmap();
    data = *twinLoaded;
  }
  data.SetScaleFactor(2);
  return data;
}

}  // namespace

wxBitmapBundle LoadShownPicture(int id, const wxSize& shownSize, double scaleFactor) {
  if (scaleFactor < 2) {
    // Decoding the large picture only to halve it is most of a window's start-up.
    const wxBitmap stored = StoredShownSize(id, shownSize);
    if (stored.IsOk()) return wxBitmapBundle(stored);
  }
  const LoadedPicture loaded = Load(id);
  if (!loaded) return wxBitmapBundle();
  const wxBitmap shown = ScaleBitmap(*loaded, shownSize);
  if (scaleFactor < 2) return wxBitmapBundle(shown);
  const wxBitmap doubled = DoubleSize(id, *loaded, shownSize);
  if (!doubled.IsOk()) return wxBitmapBundle(shown);
  return wxBitmapBundle::FromBitmaps(shown, doubled);
}

PictureLoader SetPictureLoader(PictureLoader loader) {
  const PictureLoader previous = gLoader;
  gLoader = loader != nullptr ? loader : &LoadPngResource;
  return previous;
}
