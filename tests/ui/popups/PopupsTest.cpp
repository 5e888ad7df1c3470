// The two error popups and their title strip: frame, geometry, texts, colours, and how
// each answers its opener.
#include <gtest/gtest.h>
#include <wx/hyperlink.h>
#include <wx/statbmp.h>

#include <chrono>
#include <memory>

#include "build_config.h"
#include "tests/ui/popups/PopupTestSupport.h"
#include "ui/look/PngResource.h"
#include "ui/look/ResourceIds.h"
#include "ui/popups/CommonPopup_Title.h"
#include "ui/popups/ErrorPopup_CheckInstall.h"
#include "ui/popups/ErrorPopup_Download.h"

namespace {

using namespace std::chrono_literals;
using uitest::ChildrenOf;
using uitest::PixelAt;
using uitest::Rgb;

const char* const kCheckMessage =
    "An error occurred while trying to check whether Orvanta Zentrivo has been installed in "
    "you PC. Please try again.";
const char* const kDefaultDownloadMessage =
    "An error occurred while trying to download Orvanta Zentrivo installer.";

// Shows the popup and waits until it is on screen.
void ShowPopup(wxDialog* popup) {
  // The looks are those without the pointer: on Windows a button shown under the pointer
  // is hovered at once.
  uitest::MoveMouseTo(wxPoint(5, 5));
  popup->Show();
  testsupport::PumpUntil([popup] { return popup->IsShownOnScreen(); });
  testsupport::PumpFor(100ms);
}

// Checks the frame every popup shares and the title strip at its top, in the popup's
// screenshot.
void ExpectPopupFrame(wxDialog* popup, const wxImage& shot) {
  EXPECT_EQ(popup->GetSize(), wxSize(480, 248));
  EXPECT_EQ(popup->GetName(), "dialog");
  const long style = popup->GetWindowStyleFlag();
  EXPECT_TRUE(style & wxBORDER_NONE);
  EXPECT_TRUE(style & wxFRAME_FLOAT_ON_PARENT);
  EXPECT_FALSE(style & (wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX));
  EXPECT_FALSE(uitest::AsksForWindowFrame(popup));

  const auto titles = ChildrenOf<CommonPopup_Title>(popup);
  ASSERT_EQ(titles.size(), 1u);
  CommonPopup_Title* title = titles[0];
  EXPECT_EQ(title->GetRect(), wxRect(0, 0, 480, 36));
  EXPECT_EQ(title->GetName(), "panel");
  const auto logos = ChildrenOf<wxStaticBitmap>(title);
  ASSERT_EQ(logos.size(), 1u);
  EXPECT_EQ(logos[0]->GetRect(), wxRect(28, 5, 240, 26));
  EXPECT_EQ(logos[0]->GetName(), "staticBitmap");

  // The strip in the title-bar colour with the logo drawn over it; the rest of the popup
  // in the background colour.
  std::unique_ptr<wxBitmap> logo(LoadPngResource(kResourceTitleLogo));
  ASSERT_NE(logo, nullptr);
  EXPECT_EQ(uitest::PixelsDifferingFromPicture(shot, wxRect(28, 5, 240, 26),
                                               logo->ConvertToImage(), ColourTitleBar),
            0);
  for (const wxPoint at : {wxPoint(2, 2), wxPoint(20, 30), wxPoint(300, 18), wxPoint(477, 33)}) {
    EXPECT_EQ(Rgb(PixelAt(shot, at)), Rgb(ColourTitleBar)) << at.x << "," << at.y;
  }
  for (const wxPoint at : {wxPoint(2, 37), wxPoint(10, 150), wxPoint(477, 245), wxPoint(240, 235)}) {
    EXPECT_EQ(Rgb(PixelAt(shot, at)), Rgb(ColourBackground)) << at.x << "," << at.y;
  }
}

// Pixels of the rect in the text colour (the glyphs' solid parts).
int PixelsOfColour(const wxImage& shot, const wxRect& rect, const wxColour& colour) {
  int count = 0;
  for (int y = rect.y; y < rect.GetBottom() + 1; ++y) {
    for (int x = rect.x; x < rect.GetRight() + 1; ++x) {
      if (uitest::Near(PixelAt(shot, wxPoint(x, y)), colour, 8)) ++count;
    }
  }
  return count;
}

// The colour of the button's middle left part (inside the pill, left of the label).
wxColour ButtonColour(const wxImage& shot, const FlatButton* button) {
  return PixelAt(shot, button->GetPosition() + wxPoint(8, 13));
}

// Records what the opener's close handler sees, as the main window and the panels bind it.
struct CloseWatcher {
  explicit CloseWatcher(wxDialog* popup) {
    popup->Bind(wxEVT_CLOSE_WINDOW, [this, popup](wxCloseEvent&) {
      ++closes;
      if (auto* check = dynamic_cast<ErrorPopup_CheckInstall*>(popup)) {
        result = check->GetResult();
      }
    });
  }
  int closes = 0;
  int result = -1;
};

}  // namespace

TEST(ErrorPopupTest, CheckPopupShowsItsFixedTextAboveCancelAndTryAgain) {
  ParentFrame parent;
  auto* popup = new ErrorPopup_CheckInstall(parent.Get(), wxEmptyString);
  EXPECT_EQ(popup->GetPosition(), parent.CentredPosition(wxSize(480, 248)));
  ShowPopup(popup);
  const wxImage shot = uitest::Screenshot(popup);
  testsupport::SaveScreenshot(popup, uitest::ScreenshotPath("error_popup_check_install.png"));
  ExpectPopupFrame(popup, shot);

  const auto texts = ChildrenOf<wxStaticText>(popup);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(UnwrappedLabel(texts[0]), kCheckMessage);  // "in you PC", as the product says it
  EXPECT_EQ(texts[0]->GetName(), "staticText");
  const wxRect message = texts[0]->GetRect();
  EXPECT_LE(message.width, 428);
  EXPECT_GE(message.x, 26);
  EXPECT_LE(message.GetRight(), 480 - 26);
  // Centred between the title strip (bottom 36) and the button row (top 190).
  EXPECT_NEAR(message.y + message.height / 2.0, 113, 1);
  EXPECT_NEAR(message.x + message.width / 2.0, 240, 1);
  EXPECT_GT(PixelsOfColour(shot, message, ColourText), 100);

  // Cancel on the left, Try again on the right, 16 pixels apart, centred in the row at 190.
  FlatButton* tryAgain = ButtonWithId(popup, 0);
  FlatButton* cancel = ButtonWithId(popup, 1);
  ASSERT_NE(tryAgain, nullptr);
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->GetRect(), wxRect(120, 190, 112, 26));
  EXPECT_EQ(tryAgain->GetRect(), wxRect(248, 190, 112, 26));
  EXPECT_EQ(Rgb(ButtonColour(shot, tryAgain)), Rgb(ButtonColourTable[Primary].normalBackground));
  EXPECT_EQ(Rgb(ButtonColour(shot, cancel)), Rgb(ButtonColourTable[Secondary].normalBackground));

  uitest::DestroyAndWait(popup);
}

TEST(ErrorPopupTest, CheckPopupTellsItsOpenerHowItWasAnswered) {
  enum class Answer { TryAgain, Cancel, OtherClose };
  const struct {
    const char* what;
    Answer answer;
    int result;
  } cases[] = {
      {"Try again", Answer::TryAgain, PopupResultTryAgain},
      {"Cancel", Answer::Cancel, PopupResultCancel},
      {"closed some other way", Answer::OtherClose, PopupResultNone},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    ParentFrame parent;
    auto* popup = new ErrorPopup_CheckInstall(parent.Get(), wxEmptyString);
    CloseWatcher watcher(popup);
    const wxWeakRef<wxWindow> watched(popup);
    ShowPopup(popup);
    EXPECT_EQ(popup->GetResult(), PopupResultNone);
    switch (test.answer) {
      case Answer::TryAgain:
        uitest::ClickAt(uitest::CentreOnScreen(ButtonWithId(popup, 0)));
        break;
      case Answer::Cancel:
        uitest::ClickAt(uitest::CentreOnScreen(ButtonWithId(popup, 1)));
        break;
      case Answer::OtherClose:
        popup->Close();
        break;
    }
    testsupport::PumpUntil([&] { return watcher.closes > 0; }, 3000ms);
    EXPECT_EQ(watcher.closes, 1);
    EXPECT_EQ(watcher.result, test.result);
    if (test.answer == Answer::OtherClose) {
      popup->Destroy();  // the main window closes and takes it along
    }
    // A button's answer destroys the popup by itself.
    EXPECT_TRUE(uitest::WaitUntilDestroyed(watched));
  }
}

TEST(ErrorPopupTest, DownloadPopupShowsTheMessageAndTheLinkOnlyWhenAsked) {
  const struct {
    const char* what;
    wxString message;
    bool link;
    std::string shown;
    const char* screenshot;
  } cases[] = {
      {"message without link", "The downloaded file is invalid.", false,
       "The downloaded file is invalid.", "error_popup_download.png"},
      {"message with link", "The downloaded file is invalid.", true,
       "The downloaded file is invalid. Or visit", "error_popup_download_link.png"},
      {"no message", "", false, kDefaultDownloadMessage, nullptr},
      {"no message, link", "", true, std::string(kDefaultDownloadMessage) + " Or visit", nullptr},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    ParentFrame parent;
    auto* popup = new ErrorPopup_Download(parent.Get(), test.message, test.link, wxEmptyString);
    EXPECT_EQ(popup->GetPosition(), parent.CentredPosition(wxSize(480, 248)));
    ShowPopup(popup);
    const wxImage shot = uitest::Screenshot(popup);
    if (test.screenshot != nullptr) {
      testsupport::SaveScreenshot(popup, uitest::ScreenshotPath(test.screenshot));
    }
    ExpectPopupFrame(popup, shot);

    const auto texts = ChildrenOf<wxStaticText>(popup);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(UnwrappedLabel(texts[0]), test.shown);
    const wxRect message = texts[0]->GetRect();
    EXPECT_GT(PixelsOfColour(shot, message, ColourText), 100);
    EXPECT_NEAR(message.x + message.width / 2.0, 240, 1);

    // One Cancel button, centred in the row at 190.
    const auto buttons = ChildrenOf<FlatButton>(popup);
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0]->GetId(), 0);
    EXPECT_EQ(buttons[0]->GetRect(), wxRect(184, 190, 112, 26));
    EXPECT_EQ(Rgb(ButtonColour(shot, buttons[0])),
              Rgb(ButtonColourTable[Secondary].normalBackground));

    const auto links = ChildrenOf<wxHyperlinkCtrlBase>(popup);
    if (!test.link) {
      EXPECT_TRUE(links.empty());
      // The message alone is centred between the title strip and the button row.
      EXPECT_NEAR(message.y + message.height / 2.0, 113, 1);
    } else {
      ASSERT_EQ(links.size(), 1u);
      wxHyperlinkCtrlBase* link = links[0];
      EXPECT_EQ(link->GetLabel(), "Orvanta Zentrivo Download Page");
      EXPECT_EQ(link->GetURL(), wxString("https://") + buildconfig::kDownloadPageHost +
                                    "/consumer-storage/zentrivo/");
      EXPECT_EQ(link->GetName(), "hyperlink");
      for (const wxColour& colour : {link->GetNormalColour(), link->GetHoverColour(),
                                     link->GetVisitedColour(), link->GetForegroundColour()}) {
        EXPECT_EQ(Rgb(colour), Rgb(ColourLink));
      }
      // On its own centred row right below the message, the two centred together.
      const wxRect linkRect = link->GetRect();
      EXPECT_EQ(linkRect.y, message.GetBottom() + 1);
      EXPECT_NEAR(linkRect.x + linkRect.width / 2.0, 240, 1);
      EXPECT_NEAR((message.y + linkRect.GetBottom() + 1) / 2.0, 113, 1);
      EXPECT_GT(PixelsOfColour(shot, linkRect, ColourLink), 30);
    }

    CloseWatcher watcher(popup);
    const wxWeakRef<wxWindow> watched(popup);
    uitest::ClickAt(uitest::CentreOnScreen(buttons[0]));
    testsupport::PumpUntil([&] { return watcher.closes > 0; }, 3000ms);
    EXPECT_EQ(watcher.closes, 1);
    EXPECT_TRUE(uitest::WaitUntilDestroyed(watched));
  }
}

TEST(ErrorPopupTest, LongMessagesWrapAndAreCutAtTheMaximumHeight) {
  ParentFrame parent;
  wxString longMessage;
  for (int i = 0; i < 40; ++i) longMessage += "A rather long sentence of an error message. ";
  auto* popup = new ErrorPopup_Download(parent.Get(), longMessage, true, wxEmptyString);
  ShowPopup(popup);
  const auto texts = ChildrenOf<wxStaticText>(popup);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_LE(texts[0]->GetSize().GetWidth(), 428);
  EXPECT_LE(texts[0]->GetSize().GetHeight(), 166);
  EXPECT_GT(texts[0]->GetSize().GetHeight(), 100);  // wrapped onto many lines
  uitest::DestroyAndWait(popup);
}
