// Linked into the launcher of the end-to-end tests only: tells the test what the program
// shows. With ZENTRIVO_WINDOW_REPORT set, the file it names always holds the windows shown
// on screen, one line each, tab-separated:
//   path (class names from the top-level window down)  name  shown  enabled  x  y  w  h  label  url
// where shown is "shown on screen", the rectangle is in screen coordinates and tabs and
// line breaks in labels are written as \t and \n. A last line "end" closes it: under Wine
// a reader can find the file empty or cut short while it is being replaced. It is rewritten
// when the tree changed, at repaints, moves, sizes, shows and idle times, which also happen
// while the download workflow lets the toolkit process its user-interface events.
#ifdef _WIN32
#include <windows.h>
#endif
#include <cxxabi.h>
#include <wx/hyperlink.h>
#include <wx/module.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/eventfilter.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>

namespace {

std::string ClassName(const wxWindow& window) {
  const char* mangled = typeid(window).name();
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                   std::free);
  return status == 0 && demangled ? demangled.get() : mangled;
}

std::string Escaped(const wxString& text) {
  std::string escaped;
  for (const char c : std::string(text.utf8_str())) {
    if (c == '\n') {
      escaped += "\\n";
    } else if (c == '\t') {
      escaped += "\\t";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

// Shown windows only: a hidden window has no place on the screen to report.
void Describe(const wxWindow& window, const std::string& parentPath, std::ostringstream& out) {
  if (!window.IsShownOnScreen()) return;
  const std::string path = parentPath.empty() ? ClassName(window) : parentPath + "/" + ClassName(window);
  const wxRect rect = window.GetScreenRect();
  std::string url;
  if (const auto* link = dynamic_cast<const wxHyperlinkCtrlBase*>(&window)) url = Escaped(link->GetURL());
  out << path << '\t' << window.GetName().utf8_str() << '\t' << window.IsShownOnScreen() << '\t'
      << window.IsEnabled() << '\t' << rect.x << '\t' << rect.y << '\t' << rect.width << '\t'
      << rect.height << '\t' << Escaped(window.GetLabel()) << '\t' << url << '\n';
  for (const wxWindow* child : window.GetChildren()) {
    if (!child->IsTopLevel()) Describe(*child, path, out);
  }
}

// Puts the file in place of the report in one step (Windows' rename refuses an existing
// target). Windows also refuses while the test has the report open for reading.
bool Replace(const std::string& from, const std::string& to) {
#ifdef _WIN32
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
  return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

class WindowReport : public wxModule, public wxEventFilter {
 public:
  bool OnInit() override {
    const char* path = std::getenv("ZENTRIVO_WINDOW_REPORT");
    if (path == nullptr) return true;
    path_ = path;
    wxEvtHandler::AddFilter(this);
    // For changes that no repaint follows.
    timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Write(); });
    timer_.Start(250);
    return true;
  }

  void OnExit() override {
    if (path_.empty()) return;
    timer_.Stop();
    wxEvtHandler::RemoveFilter(this);
  }

  int FilterEvent(wxEvent& event) override {
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_PAINT || type == wxEVT_IDLE || type == wxEVT_SHOW || type == wxEVT_SIZE ||
        type == wxEVT_MOVE) {
      Write();
    }
    return Event_Skip;
  }

 private:
  void Write() {
    std::ostringstream out;
    for (const wxWindow* window : wxTopLevelWindows) Describe(*window, "", out);
    out << "end\n";
    const std::string text = out.str();
    if (text == last_) return;
    const std::string temporary = path_ + ".tmp";
    // Binary: the same bytes on every system, line ends included.
    if (std::FILE* file = std::fopen(temporary.c_str(), "wb")) {
      std::fwrite(text.data(), 1, text.size(), file);
      std::fclose(file);
      // A report that could not be put in place is written again at the next chance.
      if (Replace(temporary, path_)) last_ = text;
    }
  }

  std::string path_;
  std::string last_;
  wxTimer timer_;

  wxDECLARE_DYNAMIC_CLASS(WindowReport);
};

wxIMPLEMENT_DYNAMIC_CLASS(WindowReport, wxModule);

}  // namespace
