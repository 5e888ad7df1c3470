// First cut: the windows keep what the toolkit tells assistive technology by itself.
// The Windows form (wxAccessible subclasses answering with MSAA roles, names and the
// default action, NotifyWinEvent for value changes) needs a toolkit built with
// accessibility support.
#include "platform/accessibility.h"

#include <utility>

namespace platform {

void ExposeAsButton(wxWindow*, const wxString&, std::function<void()>) {}

void ExposeAsLink(wxWindow*, const wxString&, std::function<void()>) {}

void ExposeAsProgressBar(wxWindow*, int, int, std::function<int()>) {}

void AnnounceValueChange(wxWindow*) {}

void ExposeAsDialog(wxWindow*, const wxString&) {}

void ExposeNativeButton(wxWindow*, const wxString&) {}

}  // namespace platform
