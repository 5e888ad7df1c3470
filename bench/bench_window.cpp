// The yardstick for the launcher's start-up: a toolkit frame of the main window's size
// and style (728 x 538, no caption, no border), nothing else in it.
#include <wx/app.h>
#include <wx/frame.h>

class BenchWindowApp : public wxApp {
 public:
  bool OnInit() override {
    if (!wxApp::OnInit()) return false;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Zentrivo Launcher", wxDefaultPosition,
                              wxSize(728, 538), wxBORDER_NONE, "frame");
    frame->Centre(wxBOTH);
    frame->Show();
    return true;
  }
};

wxIMPLEMENT_APP(BenchWindowApp);
