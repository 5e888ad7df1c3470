// The frame of top-level windows. On Windows a top-level window whose style has neither
// caption nor border bits is a bare popup: no title bar, no frame. GTK instead asks the
// window manager for a border unless the style says "no border" explicitly.
#pragma once

namespace platform {

// The toolkit style that gives a top-level window of this Windows style the same frame:
// a style without caption, resize border or border bits becomes explicitly borderless.
long TopLevelWindowStyle(long style);

}  // namespace platform
