// A picture resource brought to the size at which it is shown, the way every window of
// the program loads its pictures: load, scale, drop the loaded bitmap.
#pragma once

#include <wx/bmpbndl.h>
#include <wx/gdicmn.h>

// The picture id scaled to shownSize, for a window whose scale factor (device pixels per
// logical pixel) is scaleFactor; an empty bundle when the resource is missing or does not
// decode. Windows that get an empty bundle leave the picture out.
//
// Below factor 2 the bundle holds only the picture scaled to shownSize (at a fractional
// factor the toolkit enlarges it): the stored halved copy where there is one (the
// background), else the full data halved here. From factor 2 up it also holds the
// picture's data at twice shownSize as a bitmap of scale factor 2: the stored data itself,
// or the stored twin of a picture kept at its shown size. The toolkit draws that one pixel
// for pixel at factor 2 and enlarges it by 1.5 at factor 3; there is no larger data. Without
// double-size data the bundle holds only the shown-size picture.
wxBitmapBundle LoadShownPicture(int id, const wxSize& shownSize, double scaleFactor);

// Where LoadShownPicture takes its pictures from: LoadPngResource unless a test puts
// another loader in place (to show how windows cope with a missing picture). Returns the
// loader that was in place.
using PictureLoader = wxBitmap* (*)(int id);
PictureLoader SetPictureLoader(PictureLoader loader);
