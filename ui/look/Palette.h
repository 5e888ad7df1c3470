// The brand palette shared by every window. All colours are opaque except the progress
// track, which lets the ground show through.
#pragma once

#include <wx/colour.h>

extern const wxColour ColourBackground;     // #20283A: panels, popups, behind button corners
extern const wxColour ColourTitleBar;       // #0B0E14: header and popup title strips
extern const wxColour ColourText;           // #FFFFFF: every static text
extern const wxColour ColourLink;           // #00AAFF: the download-page link in all states
extern const wxColour ColourProgressFill;   // #0072FF: done part of the progress bar
extern const wxColour ColourProgressTrack;  // #2F4645, alpha 80: the rest of the bar
extern const wxColour ColourFocusRing;      // #FFFFFF: the ring of the focused flat button
