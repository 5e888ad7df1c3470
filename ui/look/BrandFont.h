// The brand typeface, requested by pixel height. The font itself is registered privately
// at start-up from resource 104 (see ui/look/ResourceIds.h).
#pragma once

class wxFont;

// Face name of the brand font as the font file declares it.
inline constexpr const wchar_t* kBrandFaceName = L"OrvantaTesselLatin 500";

// Returns a new font in the brand face whose character height is pixelSize pixels,
// whatever the screen's resolution setting. The caller owns and deletes it. Without the
// registered face the system's substitute is used at the same pixel height.
wxFont* CreateBrandFont(int pixelSize);
