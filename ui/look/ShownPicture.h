// A picture resource brought to the size at which it is shown, the way every window of
// the program loads its pictures: load, scale, drop the loaded bitmap.
#pragma once

#include <wx/bitmap.h>
#include <wx/gdicmn.h>

// The picture id scaled to shownSize; an invalid bitmap when the resource is missing or
// does not decode. Windows that get an invalid bitmap leave the picture out.
wxBitmap LoadShownPicture(int id, const wxSize& shownSize);

// Where LoadShownPicture takes its pictures from: LoadPngResource unless a test puts
// another loader in place (to show how windows cope with a missing picture). Returns the
// loader that was in place.
using PictureLoader = wxBitmap* (*)(int id);
PictureLoader SetPictureLoader(PictureLoader loader);
