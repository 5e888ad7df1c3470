#include "ui/look/ShownPicture.h"

#include <memory>

#include "ui/look/PngResource.h"

namespace {
PictureLoader gLoader = &LoadPngResource;
}  // namespace

wxBitmap LoadShownPicture(int id, const wxSize& shownSize) {
  std::unique_ptr<wxBitmap> loaded(gLoader(id));
  if (!loaded || !loaded->IsOk()) return wxBitmap();
  return ScaleBitmap(*loaded, shownSize);
}

PictureLoader SetPictureLoader(PictureLoader loader) {
  const PictureLoader previous = gLoader;
  gLoader = loader != nullptr ? loader : &LoadPngResource;
  return previous;
}
