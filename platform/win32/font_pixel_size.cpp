#include "platform/font_pixel_size.h"

#include <windows.h>
#include <wx/font.h>

namespace platform {

double ScreenResolution() {
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) return 96.0;
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96.0;
}

// wxMSW writes the height as a negative lfHeight: the em in device pixels.
void SetFontPixelHeight(wxFont& font, int pixelHeight) {
  if (!font.IsOk() || pixelHeight <= 0) return;
  font.SetPixelSize(wxSize(0, pixelHeight));
}

}  // namespace platform
