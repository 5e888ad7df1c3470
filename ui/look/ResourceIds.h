// Ids of the program's resources and the sizes at which the pictures are shown. Pictures
// 101 to 103 are stored at twice their shown size; 105 at its shown size, with 106 as its
// double-size twin for screens of scale factor 2. 107 is 101 already halved, so that a
// window of scale factor 1 is spared decoding and halving the large picture at start-up.
#pragma once

#include <wx/gdicmn.h>

enum ResourceId {
  kResourceBackground = 101,       // RCDATA PNG 1456 x 672, main window artwork
  kResourceCloseNormal = 102,      // RCDATA PNG 40 x 40, close glyph
  kResourceCloseHover = 103,       // RCDATA PNG 40 x 40, close glyph under the mouse / pressed
  kResourceBrandFont = 104,        // BINARY TrueType, the brand font
  kResourceTitleLogo = 105,        // RCDATA PNG 240 x 26, title logo
  kResourceTitleLogo2x = 106,      // RCDATA PNG 480 x 52, the title logo at twice the size
  kResourceBackgroundShown = 107,  // RCDATA PNG 728 x 336, every second pixel of 101
};

inline const wxSize kBackgroundShownSize(728, 336);
inline const wxSize kCloseGlyphShownSize(20, 20);
inline const wxSize kTitleLogoShownSize(240, 26);
