// Colours of the flat button by style and visual state.
#pragma once

#include <wx/colour.h>

enum FlatButtonStyle { Primary = 0, Secondary = 1 };

struct ButtonColours {
  wxColour normalBackground;
  wxColour normalText;
  wxColour hoverBackground;
  wxColour hoverText;
  wxColour pressedBackground;
  wxColour pressedText;
  wxColour disabledBackground;
  wxColour disabledText;
};

// One row per style, indexed by the style's value; only Primary and Secondary exist.
extern const ButtonColours ButtonColourTable[2];
