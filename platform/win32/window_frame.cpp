#include "platform/window_frame.h"

#include <wx/toplevel.h>

namespace platform {

// The toolkit gives a top-level window of style 0 a thin border (WS_BORDER); a bare popup
// needs "no border" said explicitly here too.
long TopLevelWindowStyle(long style) {
  const long frameBits = wxCAPTION | wxRESIZE_BORDER | wxBORDER_MASK;
  if ((style & frameBits) == 0) return style | wxBORDER_NONE;
  return style;
}

}  // namespace platform
