#include "ui/look/BrandFont.h"

#include <wx/font.h>

#include "platform/font_pixel_size.h"

wxFont* CreateBrandFont(int pixelSize) {
  // The family guides the choice of a substitute when the face is missing.
  auto* font = new wxFont(wxFontInfo()
                              .FaceName(kBrandFaceName)
                              .Family(wxFONTFAMILY_ROMAN)
                              .Style(wxFONTSTYLE_NORMAL)
                              .Weight(wxFONTWEIGHT_NORMAL)
                              .Underlined(false)
                              .Encoding(wxFONTENCODING_DEFAULT));
  // Pixels, not points: width 0 (chosen by the system), height pixelSize.
  platform::SetFontPixelHeight(*font, pixelSize);
  return font;
}
