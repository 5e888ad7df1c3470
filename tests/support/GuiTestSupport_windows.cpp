// The Windows forms of the screen capture and the face lookup: the screen through GDI (under
// Wine, the X server's screen), the face as the font mapper chose it for a device context.
#include <windows.h>
#include <wx/font.h>
#include <wx/image.h>
#include <wx/string.h>
#include <wx/window.h>

#include "tests/support/GuiTestSupport.h"

namespace testsupport {

namespace {

// A memory device context with a 32-bit top-down picture selected, freed on every path.
class ScreenCopy {
 public:
  ScreenCopy(int width, int height) : width_(width), height_(height) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // rows from the top
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    memory_ = CreateCompatibleDC(nullptr);
    picture_ = CreateDIBSection(memory_, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
    if (memory_ != nullptr && picture_ != nullptr) old_ = SelectObject(memory_, picture_);
  }
  ~ScreenCopy() {
    if (old_ != nullptr) SelectObject(memory_, old_);
    if (picture_ != nullptr) DeleteObject(picture_);
    if (memory_ != nullptr) DeleteDC(memory_);
  }
  ScreenCopy(const ScreenCopy&) = delete;
  ScreenCopy& operator=(const ScreenCopy&) = delete;

  bool Take(const wxRect& from) {
    if (old_ == nullptr) return false;
    HDC screen = GetDC(nullptr);
    if (screen == nullptr) return false;
    const BOOL copied = BitBlt(memory_, 0, 0, width_, height_, screen, from.x, from.y,
                               SRCCOPY | CAPTUREBLT);
    ReleaseDC(nullptr, screen);
    GdiFlush();
    return copied != FALSE;
  }

  wxImage ToImage() const {
    wxImage image(width_, height_, false);
    const auto* pixels = static_cast<const unsigned char*>(bits_);
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        const unsigned char* pixel = pixels + (static_cast<size_t>(y) * width_ + x) * 4;
        image.SetRGB(x, y, pixel[2], pixel[1], pixel[0]);  // stored as BGRA
      }
    }
    return image;
  }

 private:
  int width_;
  int height_;
  HDC memory_ = nullptr;
  HBITMAP picture_ = nullptr;
  HGDIOBJ old_ = nullptr;
  void* bits_ = nullptr;
};

}  // namespace

wxImage CaptureWindow(wxWindow* window) {
  if (window == nullptr) return wxImage();
  window->Update();
  const wxRect screen(GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                      GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN));
  // Only the part on the screen can be read.
  const wxRect rect = window->GetScreenRect().Intersect(screen);
  if (rect.IsEmpty()) return wxImage();
  ScreenCopy copy(rect.width, rect.height);
  if (!copy.Take(rect)) return wxImage();
  return copy.ToImage();
}

ResolvedFace ResolveFace(const wxFont& font) {
  ResolvedFace face;
  if (!font.IsOk()) return face;
  HDC context = CreateCompatibleDC(nullptr);
  if (context == nullptr) return face;
  const HGDIOBJ old = SelectObject(context, font.GetHFONT());
  wchar_t name[LF_FACESIZE] = {};
  if (GetTextFaceW(context, LF_FACESIZE, name) > 0) face.family = wxString(name).utf8_str().data();
  TEXTMETRICW metrics = {};
  LOGFONTW selected = {};
  if (GetTextMetricsW(context, &metrics) &&
      GetObjectW(GetCurrentObject(context, OBJ_FONT), sizeof(selected), &selected) != 0) {
    // A scalable face is drawn with the em a negative height asks for. The cell height less
    // its leading says the same only roughly: Wine rounds the ascent, the descent and the
    // leading each on its own.
    const bool scalable = (metrics.tmPitchAndFamily & (TMPF_VECTOR | TMPF_TRUETYPE)) != 0;
    face.pixelSize = scalable && selected.lfHeight < 0
                         ? -selected.lfHeight
                         : metrics.tmHeight - metrics.tmInternalLeading;
  }
  SelectObject(context, old);
  DeleteDC(context);
  return face;
}

}  // namespace testsupport
