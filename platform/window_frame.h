// The frame of top-level windows. A top-level window whose style has neither caption nor
// border bits is meant as a bare popup: no title bar, no frame. The toolkits do not make it
// so by themselves: GTK asks the window manager for a border and the Windows toolkit draws a
// thin one, unless the style says "no border" explicitly.
#pragma once

namespace platform {

// The toolkit style that gives a top-level window of this Windows style the same frame:
// a style without caption, resize border or border bits becomes explicitly borderless.
long TopLevelWindowStyle(long style);

}  // namespace platform
