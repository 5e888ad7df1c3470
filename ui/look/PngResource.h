// Pictures stored as PNG resources in the program, and the step that brings them to the
// size at which they are shown.
#pragma once

#include <cstddef>

class wxBitmap;
class wxSize;

// Returns a new bitmap decoded from the RCDATA resource id, or null when the program has
// no RCDATA resource with that id. Bytes that are not a PNG picture give a non-null but
// invalid bitmap. The caller owns the bitmap.
wxBitmap* LoadPngResource(int id);

// Decodes PNG bytes into a new bitmap at the screen's colour depth; an invalid bitmap when
// they are not a PNG picture. The bytes are read in place, not copied.
wxBitmap* DecodePng(const void* data, std::size_t size);

// Scales the loaded bitmap to the shown size by nearest-neighbour sampling, no smoothing:
// halving keeps every second pixel in each direction. An invalid bitmap gives an invalid
// bitmap. The caller still deletes the loaded bitmap.
wxBitmap ScaleBitmap(const wxBitmap& loaded, const wxSize& shownSize);
