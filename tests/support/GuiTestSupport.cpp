/*
 * Drives the wx event loop for GUI tests, saves window captures as PNG files, and holds the brand
 * font registration for the whole test program. PumpFor is PumpUntil with a condition that never
 * holds. SaveScreenshot relies on the platform CaptureWindow. gBrandFont is shared state: nonzero
 * means the font is registered, which makes a repeated registration a no-op.
 */
#include "tests/support/GuiTestSupport.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/window.h>

#include <filesystem>
#include <thread>

#include "platform/private_font.h"
#include "platform/resources.h"
#include "tests/support/TestSupport.h"
#include "ui/look/ResourceIds.h"

namespace testsupport {

bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    wxTheApp->ProcessPendingEvents();
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) {
      while (loop->Pending()) loop->Dispatch();
      loop->YieldFor(wxEVT_CATEGORY_ALL);
    }
    // The condition is tested after each pump and before the deadline. A limit of 0 still pumps
    // once, and a condition that turns true on the last pass counts as success.
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    // The short sleep keeps the wait from spinning a core while X events are still on their way.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void PumpFor(std::chrono::milliseconds duration) {
  PumpUntil([] { return false; }, duration);
}

bool SaveScreenshot(wxWindow* window, const std::string& path) {
  const wxImage image = CaptureWindow(window);
  if (!image.IsOk()) return false;
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  // A bare file name has an empty parent, so no folder is created and the PNG goes to the working
  // folder.
  if (!parent.empty()) std::filesystem::create_directories(parent);
  return image.SaveFile(path, wxBITMAP_TYPE_PNG);
}

std::string ScreenshotFolder() {
  const std::string folder = BuildDir() + "/screenshots";
  std::filesystem::create_directories(folder);
  return folder;
}

namespace {
platform::FontResourceHandle gBrandFont = 0;
}  // namespace

void RegisterBrandFont() {
  if (gBrandFont != 0) return;
  platform::ResourceBytes bytes;
  // Without the resource the handle stays 0, so a later call tries again.
  if (!platform::FindResource(platform::kResourceTypeBinary, kResourceBrandFont, bytes)) return;
  gBrandFont = platform::AddFontMemResource(bytes.data, bytes.size, nullptr);
}

void UnregisterBrandFont() {
  platform::RemoveFontMemResource(gBrandFont);
  // Resetting to 0 lets RegisterBrandFont load the font again.
  gBrandFont = 0;
}

}  // namespace testsupport
