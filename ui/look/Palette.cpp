/*
 * Defines the shared palette colours from red, green, blue and alpha values; only
 * ColourProgressTrack has alpha below 255.
 */
#include "ui/look/Palette.h"

const wxColour ColourBackground(32, 40, 58, 255);
const wxColour ColourTitleBar(11, 14, 20, 255);
const wxColour ColourText(255, 255, 255, 255);
const wxColour ColourLink(0, 170, 255, 255);
const wxColour ColourProgressFill(0, 114, 255, 255);
const wxColour ColourProgressTrack(47, 70, 69, 80);
const wxColour ColourFocusRing(255, 255, 255, 255);
