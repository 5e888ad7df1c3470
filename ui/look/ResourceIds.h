// Ids of the program's resources and the sizes at which the pictures are shown. Pictures
// 101 to 103 are stored at twice their shown size; 105 at its shown size, with 106 as its
// double-size twin for screens of scale factor 2.
#pragma once

#include <wx/gdicmn.h>

enum ResourceId {
  kResourceBackground = 101,   // RCDATA PNG 1456 x 672, main window artwork
  kResourceCloseNormal = 102,  // RCDATA PNG 40 x 40, close glyph
  kResourceCloseHover = 103,   // RCDATA PNG 40 x 40, close glyph under the mouse / pressed
  kResourceBrandFont = 104,    // BINARY TrueType, the brand font
  kResourceTitleLogo = 105,    // RCDATA PNG 240 x 26, title logo
  kResourceTitleLogo2x = 106,  // RCDATA PNG 480 x 52, the title logo at twice the size
};

inline const wxSize kBackgroundShownSize(728, 336);
inline const wxSize kCloseGlyphShownSize(20, 20);
inline const wxSize kTitleLogoShownSize(240, 26);
