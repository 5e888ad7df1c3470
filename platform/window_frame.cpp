/*
 * Marks a style lacking caption, resize and border bits as explicitly borderless.
 */
#include "platform/window_frame.h"

#include <wx/toplevel.h>

namespace platform {

long TopLevelWindowStyle(long style) {
  const long frameBits = wxCAPTION | wxRESIZE_BORDER | wxBORDER_MASK;
  if ((style & frameBits) == 0) return style | wxBORDER_NONE;
  return style;
}

}  // namespace platform
