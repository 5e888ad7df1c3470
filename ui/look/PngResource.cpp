#include "ui/look/PngResource.h"

#include <wx/gdicmn.h>
#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "platform/resources.h"

wxBitmap* LoadPngResource(int id) {
  platform::ResourceBytes bytes;
  if (!platform::FindResource(platform::kResourceTypeRcData, id, bytes)) return nullptr;
  return DecodePng(bytes.data, bytes.size);
}

wxBitmap* DecodePng(const void* data, std::size_t size) {
  if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) {
    wxImage::AddHandler(new wxPNGHandler);  // the toolkit owns its handlers
  }
  wxImage image;
  {
    wxLogNull quiet;  // undecodable bytes are the caller's to judge, not a message box
    wxMemoryInputStream stream(data, size);
    image.LoadFile(stream, wxBITMAP_TYPE_PNG, -1);
  }
  if (!image.IsOk()) return new wxBitmap();
  return new wxBitmap(image, wxBITMAP_SCREEN_DEPTH);
}

namespace {

// Nearest-neighbour sampling: target pixel (x, y) takes source pixel
// (x * width / targetWidth, y * height / targetHeight), so halving keeps every second pixel.
// (The toolkit's normal quality averages 2 x 2 blocks when the factor is a whole number,
// which blurs.)
wxImage SampleNearest(const wxImage& source, const wxSize& target) {
  const int width = source.GetWidth();
  const int height = source.GetHeight();
  const int targetWidth = target.GetWidth();
  const int targetHeight = target.GetHeight();
  wxImage result(targetWidth, targetHeight, false);
  if (source.HasAlpha()) result.InitAlpha();
  const unsigned char* from = source.GetData();
  const unsigned char* fromAlpha = source.GetAlpha();
  unsigned char* to = result.GetData();
  unsigned char* toAlpha = result.GetAlpha();
  for (int y = 0; y < targetHeight; ++y) {
    const long sy = static_cast<long>(y) * height / targetHeight;
    for (int x = 0; x < targetWidth; ++x) {
      const long sx = static_cast<long>(x) * width / targetWidth;
      const long sourceIndex = sy * width + sx;
      const long targetIndex = static_cast<long>(y) * targetWidth + x;
      for (int channel = 0; channel < 3; ++channel) {
        to[3 * targetIndex + channel] = from[3 * sourceIndex + channel];
      }
      if (toAlpha != nullptr) toAlpha[targetIndex] = fromAlpha[sourceIndex];
    }
  }
  return result;
}

}  // namespace

wxBitmap ScaleBitmap(const wxBitmap& loaded, const wxSize& shownSize) {
  if (!loaded.IsOk() || shownSize.GetWidth() <= 0 || shownSize.GetHeight() <= 0) {
    return wxBitmap();
  }
  return wxBitmap(SampleNearest(loaded.ConvertToImage(), shownSize), wxBITMAP_SCREEN_DEPTH);
}
