// Private font registration (the stand-in for AddFontMemResourceEx /
// RemoveFontMemResourceEx). The font bytes are kept in an unnamed private file (created
// with mode 0600 and unlinked at once, reached through /proc/self/fd) and registered as an
// application font of this process only: an application font of the fontconfig
// configuration the toolkit draws with, so every text the toolkit draws can use the face.
// Nothing is installed for other programs and nothing is left on disk, not even after a
// crash.
//
// Call from the user-interface thread after the toolkit has started and before the first
// window is created, as the Windows call is used.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Opaque handle of one registration; 0 means none.
using FontResourceHandle = std::uintptr_t;

// Registers the fonts held in the bytes for this process. Returns the handle of the
// registration, or 0 when the bytes hold no font or the registration failed. When
// fontCount is not null it receives the number of font faces registered.
FontResourceHandle AddFontMemResource(const void* data, std::size_t size,
                                      unsigned long* fontCount);

// Ends the registration: its faces are no longer offered and its private file is
// released. False for 0 or a handle that is not registered (harmless).
bool RemoveFontMemResource(FontResourceHandle handle);

// Starts loading the system's font configuration on a thread of its own. Called by the
// program before it starts the toolkit, whose start-up then runs beside it: the
// registration above and the first text find the configuration loaded instead of loading
// it while the first window waits (one that comes earlier loads it itself, as without the
// thread). The thread is not waited for: a process that ends sooner, such as a second
// launcher that hands over at once, ends without it.
void PreloadFontConfiguration();

}  // namespace platform
