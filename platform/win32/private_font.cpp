#include "platform/private_font.h"

#include <windows.h>

namespace platform {

// The bytes are copied by the system; the fonts are private to this process.
FontResourceHandle AddFontMemResource(const void* data, std::size_t size, unsigned long* fontCount) {
  if (data == nullptr || size == 0 || size > MAXDWORD) return 0;
  DWORD count = 0;
  HANDLE handle = AddFontMemResourceEx(const_cast<void*>(data), static_cast<DWORD>(size), nullptr, &count);
  if (handle == nullptr) return 0;
  if (fontCount != nullptr) *fontCount = count;
  return reinterpret_cast<FontResourceHandle>(handle);
}

bool RemoveFontMemResource(FontResourceHandle handle) {
  if (handle == 0) return false;
  return RemoveFontMemResourceEx(reinterpret_cast<HANDLE>(handle)) != FALSE;
}

// The system's fonts need no loading ahead.
void PreloadFontConfiguration() {}

}  // namespace platform
