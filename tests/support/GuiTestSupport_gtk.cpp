// The GTK forms of the screen capture and the face lookup: the screen through GDK, the face
// through Pango.
#include <gdk/gdk.h>
#include <pango/pangocairo.h>
#include <wx/font.h>
#include <wx/fontutil.h>
#include <wx/image.h>
#include <wx/window.h>

#include "platform/font_pixel_size.h"
#include "tests/support/GuiTestSupport.h"

namespace testsupport {

wxImage CaptureWindow(wxWindow* window) {
  if (window == nullptr) return wxImage();
  window->Update();
  // Read the screen itself: a wxScreenDC blit on GTK 3 can return an old picture.
  GdkWindow* screen = gdk_get_default_root_window();
  // Only the part on the screen can be read.
  const wxRect rect = window->GetScreenRect().Intersect(
      wxRect(0, 0, gdk_window_get_width(screen), gdk_window_get_height(screen)));
  if (rect.IsEmpty()) return wxImage();
  GdkPixbuf* pixbuf =
      gdk_pixbuf_get_from_window(screen, rect.x, rect.y, rect.width, rect.height);
  if (pixbuf == nullptr) return wxImage();
  // In device pixels: on a screen of scale factor 2 the picture is twice the rect.
  const int width = gdk_pixbuf_get_width(pixbuf);
  const int height = gdk_pixbuf_get_height(pixbuf);
  wxImage image(width, height, false);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const guchar* pixel = pixels + y * stride + x * channels;
      image.SetRGB(x, y, pixel[0], pixel[1], pixel[2]);
    }
  }
  g_object_unref(pixbuf);
  return image;
}

ResolvedFace ResolveFace(const wxFont& font) {
  ResolvedFace face;
  if (!font.IsOk()) return face;
  PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
  pango_cairo_context_set_resolution(context, platform::ScreenResolution());
  PangoFont* loaded = pango_context_load_font(context, font.GetNativeFontInfo()->description);
  if (loaded != nullptr) {
    PangoFontDescription* described = pango_font_describe_with_absolute_size(loaded);
    if (const char* family = pango_font_description_get_family(described)) face.family = family;
    face.pixelSize = pango_font_description_get_size(described) / double(PANGO_SCALE);
    pango_font_description_free(described);
    g_object_unref(loaded);
  }
  g_object_unref(context);
  return face;
}

}  // namespace testsupport
