// The demo's stand-in for the installed tool: a small window that says which version
// runs. ZENTRIVO_DEMO_TOOL_SECONDS, when set, closes it after that many seconds (the
// walk-through without a display uses it).
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include <cstdlib>

namespace {

class DemoTool : public wxApp {
 public:
  bool OnInit() override {
    if (!wxApp::OnInit()) return false;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Orvanta Zentrivo " DEMO_TOOL_VERSION " (demo)",
                              wxDefaultPosition, wxSize(420, 160));
    frame->SetBackgroundColour(wxColour(0x0B, 0x16, 0x2C));
    auto* text = new wxStaticText(frame, wxID_ANY,
                                  "Orvanta Zentrivo " DEMO_TOOL_VERSION " is running.\n"
                                  "(the demo tool that the launcher started)",
                                  wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL);
    text->SetForegroundColour(*wxWHITE);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->AddStretchSpacer();
    column->Add(text, 0, wxALIGN_CENTRE);
    column->AddStretchSpacer();
    frame->SetSizer(column);
    frame->Centre();
    frame->Show();
    if (const char* seconds = std::getenv("ZENTRIVO_DEMO_TOOL_SECONDS")) {
      timer_.Bind(wxEVT_TIMER, [frame](wxTimerEvent&) { frame->Close(); });
      timer_.StartOnce(std::atoi(seconds) * 1000);
    }
    return true;
  }

 private:
  wxTimer timer_;
};

}  // namespace

wxIMPLEMENT_APP(DemoTool);
