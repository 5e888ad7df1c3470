#include "ui/look/PngResource.h"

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

wxBitmap ScaleBitmap(const wxBitmap& loaded, const wxSize& shownSize) {
  if (!loaded.IsOk()) return wxBitmap();
  const wxImage scaled =
      loaded.ConvertToImage().Scale(shownSize.GetWidth(), shownSize.GetHeight(),
                                    wxIMAGE_QUALITY_NORMAL);
  return wxBitmap(scaled, wxBITMAP_SCREEN_DEPTH);
}
