#include "platform/font_pixel_size.h"

#include <gdk/gdk.h>
#include <wx/font.h>

namespace platform {

double ScreenResolution() {
  GdkScreen* screen = gdk_screen_get_default();
  const double dpi = screen != nullptr ? gdk_screen_get_resolution(screen) : -1.0;
  return dpi > 0 ? dpi : 96.0;
}

void SetFontPixelHeight(wxFont& font, int pixelHeight) {
  if (!font.IsOk() || pixelHeight <= 0) return;
  // Pango keeps sizes in 1/1024 points, so 14 px at 96 dpi is exactly 10.5 pt.
  font.SetFractionalPointSize(pixelHeight * 72.0 / ScreenResolution());
}

}  // namespace platform
