// Font sizes in pixels (the stand-in for a LOGFONT with a negative height: the character
// height, that is the em, in device pixels, whatever the screen's resolution setting).
//
// GTK has no such request: a pixel size given to the toolkit becomes the largest whole
// point size whose line fits (8 pt for 14 px), and the toolkit's drawing code treats
// every size as points scaled by the screen resolution. So the em is converted here, in
// this one place, into the fractional point size that the screen resolution in force
// (Xft.dpi, 96 when unset) turns back into exactly that many pixels.
#pragma once

class wxFont;

namespace platform {

// Sets the font's em height to pixelHeight device pixels (the width follows the face).
void SetFontPixelHeight(wxFont& font, int pixelHeight);

// The screen resolution the toolkit draws text with, in dots per inch.
double ScreenResolution();

}  // namespace platform
