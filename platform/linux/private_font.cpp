#include "platform/private_font.h"

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <gdk/gdk.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>
#include <unistd.h>

#include <wx/fontenum.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <vector>

#include "platform/linux/unique_fd.h"

namespace platform {
namespace {


struct Registration {
  FontResourceHandle handle = 0;
  UniqueFd file;     // the private copy of the bytes; closing it frees the copy
  std::string path;  // /proc/self/fd/N, the name fontconfig knows it by
};

std::mutex gMutex;
std::vector<Registration> gRegistrations;
FontResourceHandle gLastHandle = 0;

bool IsFolder(const char* path) {
  struct stat info {};
  return path != nullptr && *path != '\0' && ::stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// The user's private runtime folder when there is one, else the temporary folder.
std::string ScratchFolder() {
  for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
    const char* value = std::getenv(name);
    if (IsFolder(value)) return value;
  }
  return "/tmp";
}

bool WriteAll(int fd, const unsigned char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// A copy of the bytes in a file that only this process can reach: created with mode 0600
// and unlinked at once, so it disappears when the descriptor is closed.
UniqueFd WritePrivateCopy(const void* data, std::size_t size) {
  std::string name = ScratchFolder() + "/zentrivo-font-XXXXXX";
  UniqueFd file(::mkostemp(name.data(), O_CLOEXEC));
  if (!file.IsOpen()) return {};
  ::unlink(name.c_str());
  if (!WriteAll(file.Get(), static_cast<const unsigned char*>(data), size)) return {};
  return file;
}

// Number of font faces fontconfig finds in the file; 0 when it holds no font.
int CountFaces(const std::string& path) {
  int count = 0;
  FcPattern* pattern =
      FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(path.c_str()), 0, nullptr, &count);
  if (pattern == nullptr) return 0;
  FcPatternDestroy(pattern);
  return count;
}

PangoFcFontMap* ToolkitFontMap() {
  PangoFontMap* map = pango_cairo_font_map_get_default();
  return PANGO_IS_FC_FONT_MAP(map) ? PANGO_FC_FONT_MAP(map) : nullptr;
}

// The fontconfig configuration the toolkit draws with; null means the current one.
FcConfig* ToolkitConfig() {
  PangoFcFontMap* map = ToolkitFontMap();
  return map != nullptr ? pango_fc_font_map_get_config(map) : nullptr;
}

// Added to the configuration already in use. (The toolkit's own call first loads a
// configuration of its own with every system font, which the first window then waits for.)
bool RegisterWithToolkit(const std::string& path) {
  if (ToolkitFontMap() == nullptr) return false;
  return FcConfigAppFontAddFile(ToolkitConfig(), reinterpret_cast<const FcChar8*>(path.c_str()));
}

// Pango and the toolkit cache what they found (also which faces were missing), and the
// toolkit only tells Pango when the configuration object itself changes.
void ForgetCachedFonts() {
  if (PangoFcFontMap* map = ToolkitFontMap()) pango_fc_font_map_config_changed(map);
  wxFontEnumerator::InvalidateCache();
}

// Drops every application font from the configuration the toolkit draws with.
void ClearToolkitRegistrations() { FcConfigAppFontClear(ToolkitConfig()); }

}  // namespace

FontResourceHandle AddFontMemResource(const void* data, std::size_t size,
                                      unsigned long* fontCount) {
  if (fontCount != nullptr) *fontCount = 0;
  if (data == nullptr || size == 0 || gdk_display_get_default() == nullptr) return 0;

  Registration registration;
  registration.file = WritePrivateCopy(data, size);
  if (!registration.file.IsOpen()) return 0;
  registration.path = "/proc/self/fd/" + std::to_string(registration.file.Get());
  const int faces = CountFaces(registration.path);
  if (faces <= 0) return 0;

  std::lock_guard<std::mutex> lock(gMutex);
  if (!RegisterWithToolkit(registration.path)) return 0;
  ForgetCachedFonts();
  registration.handle = ++gLastHandle;
  gRegistrations.push_back(std::move(registration));
  if (fontCount != nullptr) *fontCount = static_cast<unsigned long>(faces);
  return gLastHandle;
}

bool RemoveFontMemResource(FontResourceHandle handle) {
  if (handle == 0) return false;
  std::lock_guard<std::mutex> lock(gMutex);
  auto found = gRegistrations.begin();
  while (found != gRegistrations.end() && found->handle != handle) ++found;
  if (found == gRegistrations.end()) return false;

  // fontconfig can only drop all application fonts at once: drop them, register the
  // others again, and only then close the private copy.
  Registration removed = std::move(*found);
  gRegistrations.erase(found);
  ClearToolkitRegistrations();
  for (const Registration& other : gRegistrations) RegisterWithToolkit(other.path);
  ForgetCachedFonts();
  removed.file.Reset();
  return true;
}

// fontconfig loads its configuration once per process, whichever thread asks first.
void PreloadFontConfiguration() { std::thread([] { FcInit(); }).detach(); }

}  // namespace platform
