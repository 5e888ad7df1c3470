// The main window: frame, geometry and look, the panels it shows on the check's reports,
// the close button, the check popup, and how it copes with missing pictures.
#include <gtest/gtest.h>
#include <wx/display.h>

#include <chrono>
#include <memory>
#include <set>

#include "app/LauncherEvents.h"
#include "tests/ui/windows/MainWindowFixture.h"
#include "ui/look/Palette.h"
#include "ui/look/PngResource.h"
#include "ui/look/ResourceIds.h"
#include "ui/look/ShownPicture.h"
#include "ui/popups/ErrorPopup_CheckInstall.h"

namespace {

using namespace std::chrono_literals;
using uitest::ChildrenOf;
using uitest::PixelAt;
using uitest::Rgb;

// Loads the picture through the real loader and scales it to the size the window shows it at, so a
// screenshot can be compared with it pixel for pixel. A missing resource is a non-fatal failure,
// and the result is then an empty wxImage rather than a null dereference.
wxImage ShownPicture(int id, const wxSize& shown) {
  std::unique_ptr<wxBitmap> loaded(LoadPngResource(id));
  EXPECT_NE(loaded, nullptr) << id;
  return loaded ? ScaleBitmap(*loaded, shown).ConvertToImage() : wxImage();
}

// Centres in the client area of display 0. Integer halving drops an odd leftover pixel: a 1025 x
// 768 area at (0, 0) and a 728 x 538 window give ((1025 - 728) / 2, (768 - 538) / 2) = (148, 115).
wxPoint CentredOnScreen(const wxSize& size) {
  const wxRect display = wxDisplay(0u).GetClientArea();
  return display.GetPosition() + wxPoint((display.width - size.GetWidth()) / 2,
                                         (display.height - size.GetHeight()) / 2);
}

// The same centring on a window's rectangle. A 728 x 538 window at (100, 100) and a 480 x 248
// popup give (100 + 124, 100 + 145) = (224, 245).
wxPoint CentredOn(const wxRect& window, const wxSize& size) {
  return window.GetPosition() + wxPoint((window.width - size.GetWidth()) / 2,
                                        (window.height - size.GetHeight()) / 2);
}

// Null unless exactly one check popup exists, so both a missing popup and a duplicate fail the
// callers' ASSERT_NE.
ErrorPopup_CheckInstall* CheckPopup() {
  const auto popups = uitest::TopLevelWindowsOf<ErrorPopup_CheckInstall>();
  return popups.size() == 1 ? popups[0] : nullptr;
}

// Null when the window has no wxStaticBitmap child or more than one, so a leftover or duplicated
// picture shows up as a failure.
wxStaticBitmap* BackgroundOf(const wxWindow* window) {
  const auto pictures = ChildrenOf<wxStaticBitmap>(window);
  return pictures.size() == 1 ? pictures[0] : nullptr;
}

// Pictures that the loader pretends are missing, for the tests of missing pictures.
std::set<int> gMissingPictures;
// Handed to SetPictureLoader, so that MainDlg gets null for every id in gMissingPictures and the
// real resource for all others.
wxBitmap* LoadWithoutMissing(int id) {
  return gMissingPictures.count(id) != 0 ? nullptr : LoadPngResource(id);
}

}  // namespace

TEST_F(MainWindowTest, FramelessFixedSizeWindowCentredOnTheScreen) {
  // No caption, no border, no system menu: also asked of the window manager (Xvfb has
  // none to draw a frame, so the screenshot alone could not tell).
  const long style = window->GetWindowStyleFlag();
  // Every frame-related style bit is masked at once; any one of them being set fails the check.
  EXPECT_FALSE(style & (wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX |
                        wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxSIMPLE_BORDER | wxRAISED_BORDER |
                        wxSUNKEN_BORDER));
  EXPECT_FALSE(uitest::AsksForWindowFrame(window));
  EXPECT_EQ(window->GetTitle(), "Zentrivo Launcher");
  EXPECT_EQ(window->GetName(), "frame");
  EXPECT_EQ(window->GetSize(), wxSize(728, 538));
  // With no frame, the client size must equal the whole window size.
  EXPECT_EQ(window->GetClientSize(), wxSize(728, 538));
  EXPECT_EQ(window->GetPosition(), CentredOnScreen(wxSize(728, 538)));
  EXPECT_EQ(window->GetScreenRect().GetPosition(), CentredOnScreen(wxSize(728, 538)));

  // Header with the logo 20 from the left, centred vertically, and the close button.
  EXPECT_EQ(header->GetRect(), wxRect(0, 0, 728, 50));
  EXPECT_EQ(header->GetName(), "panel");
  const auto logos = ChildrenOf<wxStaticBitmap>(header);
  ASSERT_EQ(logos.size(), 1u);
  EXPECT_EQ(logos[0]->GetRect(), wxRect(20, 12, 240, 26));
  EXPECT_EQ(logos[0]->GetName(), "staticBitmap");
  EXPECT_EQ(closeButton->GetRect(), wxRect(678, 15, 20, 20));
  EXPECT_EQ(closeButton->GetLabel(), "X");
  EXPECT_EQ(closeButton->GetName(), "button");
  EXPECT_FALSE(closeButton->IsEnabled());
  EXPECT_TRUE(closeButton->GetBitmap().IsOk());

  wxStaticBitmap* background = BackgroundOf(window);
  ASSERT_NE(background, nullptr);
  EXPECT_EQ(background->GetRect(), wxRect(0, 50, 728, 336));
  EXPECT_EQ(background->GetName(), "staticBitmap");

  // PanelWait on show below the picture, alone: the other three come with the first report.
  ChoicePanel* shown = ShownPanel();
  ASSERT_NE(dynamic_cast<PanelWait*>(shown), nullptr);
  EXPECT_EQ(shown->GetRect(), wxRect(0, 386, 728, 152));
  // Before any report, PanelWait must be the only ChoicePanel under the window.
  EXPECT_EQ(ChildrenOf<ChoicePanel>(window).size(), 1u);

  const wxImage shot = uitest::Screenshot(window);
  testsupport::SaveScreenshot(window, uitest::ScreenshotPath("main_window_panel_wait.png"));
  // These points lie on the header's bare surface, clear of the logo (x 20..260, y 12..38) and the
  // close button (x 678..698, y 15..35): corners, below the logo, and either side of the button.
  for (const wxPoint at : {wxPoint(2, 2), wxPoint(10, 47), wxPoint(400, 25), wxPoint(725, 2),
                           wxPoint(670, 25), wxPoint(705, 40)}) {
    EXPECT_EQ(Rgb(PixelAt(shot, at)), Rgb(ColourTitleBar)) << at.x << "," << at.y;
  }
  // The logo and background areas must match their pictures scaled to the shown size, over their
  // grounds, with no differing pixel.
  EXPECT_EQ(uitest::PixelsDifferingFromPicture(
                shot, wxRect(20, 12, 240, 26),
                ShownPicture(kResourceTitleLogo, kTitleLogoShownSize), ColourTitleBar),
            0);
  EXPECT_EQ(uitest::PixelsDifferingFromPicture(
                shot, wxRect(0, 50, 728, 336),
                ShownPicture(kResourceBackground, kBackgroundShownSize), ColourBackground),
            0);
  // Corners and two points on the centre column of the panel area, which starts at y = 386 (50
  // header + 336 picture).
  for (const wxPoint at : {wxPoint(2, 388), wxPoint(725, 535), wxPoint(364, 400),
                           wxPoint(364, 500)}) {
    EXPECT_EQ(Rgb(PixelAt(shot, at)), Rgb(ColourBackground)) << at.x << "," << at.y;
  }
}

// The cases run one after another on the same fixture window, so each case's reports land on the
// state the previous case left. This is why the panel count stays 4 throughout, and why the final
// check expects PanelStartOrDownload, the panel of the last case.
TEST_F(MainWindowTest, TheChecksReportsSwitchThePanels) {
  const struct {
    const char* what;
    std::vector<wxEventType> reports;
    // A reference to the expected dynamic type, compared with typeid(*shown), which resolves the
    // real class because ChoicePanel is polymorphic.
    const std::type_info& panel;
  } cases[] = {
      {"installed, current", {EVT_SHOW_PANEL_START}, typeid(PanelStart)},
      {"installed, update", {EVT_SHOW_PANEL_START_OR_DOWNLOAD}, typeid(PanelStartOrDownload)},
      {"not installed", {EVT_SHOW_PANEL_DOWNLOAD}, typeid(PanelDownload)},
      {"a later check", {EVT_SHOW_PANEL_START, EVT_SHOW_PANEL_DOWNLOAD}, typeid(PanelDownload)},
      {"and back", {EVT_SHOW_PANEL_DOWNLOAD, EVT_SHOW_PANEL_START_OR_DOWNLOAD},
       typeid(PanelStartOrDownload)},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    for (wxEventType report : test.reports) Report(report);
    ChoicePanel* shown = ShownPanel();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(typeid(*shown), test.panel);
    EXPECT_EQ(shown->GetRect(), wxRect(0, 386, 728, 152));
    // Made once, on the first report, and kept for the later ones.
    EXPECT_EQ(ChildrenOf<ChoicePanel>(window).size(), 4u);
    // The close button waits for the end of the check.
    EXPECT_FALSE(closeButton->IsEnabled());
  }
  // Only the end of the check enables the close button; the panel shown stays the one from the
  // last report.
  Report(EVT_CHECK_FINISHED);
  EXPECT_TRUE(closeButton->IsEnabled());
  EXPECT_NE(dynamic_cast<PanelStartOrDownload*>(ShownPanel()), nullptr);
}

TEST_F(MainWindowTest, TheCloseButtonClosesTheWindowOnlyOnceEnabled) {
  // This click lands while the button is still disabled; the 300 ms pump gives a wrongly handled
  // close time to destroy the window.
  uitest::ClickAt(uitest::CentreOnScreen(closeButton));
  testsupport::PumpFor(300ms);
  EXPECT_TRUE(WindowAlive());

  Report(EVT_SHOW_PANEL_DOWNLOAD);
  Report(EVT_CHECK_FINISHED);
  ASSERT_TRUE(closeButton->IsEnabled());
  // The enabled button shows the close glyph on the title-bar colour, and the other glyph
  // under the mouse.
  uitest::MoveMouseTo(window->ClientToScreen(wxPoint(600, 25)));
  const wxRect glyph(678, 15, 20, 20);
  wxImage shot = uitest::Screenshot(window);
  testsupport::SaveScreenshot(window, uitest::ScreenshotPath("main_window_close_enabled.png"));
  EXPECT_EQ(uitest::PixelsDifferingFromPicture(
                shot, glyph, ShownPicture(kResourceCloseNormal, kCloseGlyphShownSize),
                ColourTitleBar, 8),
            0);
  uitest::MoveMouseTo(uitest::CentreOnScreen(closeButton));
  shot = uitest::Screenshot(window);
  EXPECT_EQ(uitest::PixelsDifferingFromPicture(
                shot, glyph, ShownPicture(kResourceCloseHover, kCloseGlyphShownSize),
                ColourTitleBar, 8),
            0);
  uitest::ClickAt(uitest::CentreOnScreen(closeButton));
  EXPECT_TRUE(WaitUntilWindowDestroyed());
}

TEST_F(MainWindowTest, FailedCheckShowsTheCheckPopupTryAgainRetriesCancelEnds) {
  // Counts the retries the popup asks for, so Try again and Cancel can be told apart by their
  // effect.
  uitest::FakeLauncher launcher;
  Report(EVT_CHECK_FAILED);
  ErrorPopup_CheckInstall* popup = CheckPopup();
  ASSERT_NE(popup, nullptr);
  testsupport::PumpUntil([popup] { return popup->IsShownOnScreen(); });
  EXPECT_EQ(popup->GetParent(), window);
  EXPECT_EQ(popup->GetPosition(), CentredOn(window->GetRect(), popup->GetSize()));
  EXPECT_NE(dynamic_cast<PanelWait*>(ShownPanel()), nullptr);
  EXPECT_FALSE(closeButton->IsEnabled());

  // The popup follows the window, centred on it.
  window->Move(window->GetPosition() + wxPoint(-150, 90));
  testsupport::PumpFor(100ms);
  EXPECT_EQ(popup->GetPosition(), CentredOn(window->GetRect(), popup->GetSize()));
  testsupport::SaveScreenshot(window, uitest::ScreenshotPath("main_window_check_failed.png"));

  // Try again: a new check is asked for, PanelWait stays, the popup goes.
  wxWeakRef<wxWindow> watched(popup);
  // Child id 0 within the popup is Try again, and id 1 further down is Cancel; the search is
  // limited to the popup's children.
  uitest::ClickAt(uitest::CentreOnScreen(wxWindow::FindWindowById(0, popup)));
  testsupport::PumpUntil([&] { return launcher.retries == 1; }, 3000ms);
  EXPECT_EQ(launcher.retries, 1);
  EXPECT_TRUE(uitest::WaitUntilDestroyed(watched));
  EXPECT_TRUE(WindowAlive());
  EXPECT_NE(dynamic_cast<PanelWait*>(ShownPanel()), nullptr);

  // The retry fails too; Cancel ends the program.
  Report(EVT_CHECK_FAILED);
  popup = CheckPopup();
  ASSERT_NE(popup, nullptr);
  testsupport::PumpUntil([popup] { return popup->IsShownOnScreen(); });
  uitest::ClickAt(uitest::CentreOnScreen(wxWindow::FindWindowById(1, popup)));
  EXPECT_TRUE(WaitUntilWindowDestroyed());
  // Pumping after the main window is gone catches a late retry or a popup that outlives it.
  testsupport::PumpFor(100ms);
  EXPECT_EQ(launcher.retries, 1);
  EXPECT_TRUE(uitest::TopLevelWindowsOf<ErrorPopup_CheckInstall>().empty());
}

// Builds its own MainDlg outside the fixture, because the loader must be swapped before
// construction.
TEST(MainWindowPicturesTest, MissingPicturesLeaveTheirPlaceEmpty) {
  const struct {
    const char* what;
    std::set<int> missing;
  } cases[] = {
      {"background", {kResourceBackground, kResourceBackgroundShown}},
      {"logo", {kResourceTitleLogo}},
      {"close glyphs", {kResourceCloseNormal, kResourceCloseHover}},
      {"all", {kResourceBackground, kResourceBackgroundShown, kResourceTitleLogo,
               kResourceCloseNormal, kResourceCloseHover}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    gMissingPictures = test.missing;
    // The loader is replaced only for the constructor and restored at once, so pictures loaded
    // later, and other tests, see the real loader.
    const PictureLoader previous = SetPictureLoader(&LoadWithoutMissing);
    auto* window = new MainDlg(nullptr, wxID_ANY, "Zentrivo Launcher");
    SetPictureLoader(previous);
    window->Show();
    testsupport::PumpUntil([window] { return window->IsShownOnScreen(); });
    // True when the case leaves the picture with this id available.
    auto has = [&test](int id) { return test.missing.count(id) == 0; };

    const auto headers = ChildrenOf<MainDlgHeader>(window);
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_EQ(headers[0]->GetRect(), wxRect(0, 0, 728, 50));
    EXPECT_EQ(ChildrenOf<wxStaticBitmap>(headers[0]).size(), has(kResourceTitleLogo) ? 1u : 0u);
    wxButton* close = headers[0]->GetCloseButton();
    EXPECT_EQ(close->GetRect(), wxRect(678, 15, 20, 20));
    EXPECT_EQ(close->GetLabel(), "X");
    // The label stays "X" in every case; only the bitmap depends on the normal glyph being
    // loadable.
    EXPECT_EQ(close->GetBitmap().IsOk(), has(kResourceCloseNormal));

    // Without its picture the background has no control, but its place is kept, so the
    // panel stays where it belongs.
    wxStaticBitmap* background = BackgroundOf(window);
    if (has(kResourceBackground)) {
      ASSERT_NE(background, nullptr);
      EXPECT_EQ(background->GetRect(), wxRect(0, 50, 728, 336));
      EXPECT_TRUE(background->GetBitmap().IsOk());
    } else {
      EXPECT_EQ(background, nullptr);
    }
    // The report is queued straight to this window, and the 50 ms pump lets it be handled before
    // the panels are looked up.
    wxQueueEvent(window, new wxCommandEvent(EVT_SHOW_PANEL_START, 0));
    testsupport::PumpFor(50ms);
    const auto starts = ChildrenOf<PanelStart>(window);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_TRUE(starts[0]->IsShown());
    EXPECT_EQ(starts[0]->GetRect(), wxRect(0, 386, 728, 152));
    // With no background picture, the empty place and the strip just above the panel at y = 386
    // both show the plain background colour.
    if (!has(kResourceBackground)) {
      const wxImage shot = uitest::Screenshot(window);
      EXPECT_EQ(Rgb(PixelAt(shot, wxPoint(364, 200))), Rgb(ColourBackground));
      EXPECT_EQ(Rgb(PixelAt(shot, wxPoint(3, 383))), Rgb(ColourBackground));
    }
    uitest::DestroyAndWait(window);
  }
  // Reset so that any later use of LoadWithoutMissing starts with nothing marked missing.
  gMissingPictures.clear();
}
