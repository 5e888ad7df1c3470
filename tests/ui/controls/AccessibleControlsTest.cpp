// The flat button and the progress bar as the toolkit's accessibility layer (ATK) shows
// them to a screen reader, read in-process through ATK's own interface. The whole way
// over AT-SPI is the screen-reader test (tests/ui/accessibility); here are the cases a
// reader cannot set up: a press racing a disable or a destruction, an accessible held
// beyond its window, values outside the range.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <functional>

#include "tests/support/GuiTestSupport.h"
#include "tests/ui/controls/BrandFrame.h"
#include "ui/controls/FlatButton.h"
#include "ui/controls/ProgressBar.h"

namespace {

AtkObject* AccessibleOf(wxWindow* window) {
  return gtk_widget_get_accessible(static_cast<GtkWidget*>(window->GetHandle()));
}

bool HasState(AtkObject* accessible, AtkStateType state) {
  AtkStateSet* states = atk_object_ref_state_set(accessible);
  const bool has = atk_state_set_contains_state(states, state);
  g_object_unref(states);
  return has;
}

// A shown frame with one flat button; counts the clicks its owner hears of.
class AccessibleButtonTest : public testing::Test {
 protected:
  void SetUp() override {
    panel = CreateBrandFrame("AccessibleControlsTest", wxPoint(40, 40), wxSize(300, 80));
    button = new FlatButton(panel, 7, "Update", Primary);
    button->Move(20, 20);
    panel->Bind(EVT_FLATBUTTON_CLICKED, [this](wxCommandEvent& event) {
      if (event.GetId() == 7) ++clicks;
    });
    panel->GetParent()->Show();
    ASSERT_TRUE(testsupport::PumpUntil([this] { return button->IsShownOnScreen(); }));
  }

  void TearDown() override {
    panel->GetParent()->Destroy();
    testsupport::PumpFor(std::chrono::milliseconds(30));
  }

 public:  // the case table below works on them
  wxPanel* panel = nullptr;
  FlatButton* button = nullptr;
  int clicks = 0;
};

}  // namespace

TEST_F(AccessibleButtonTest, IsANamedPushButtonWhosePressIsAClickAfterTheAnswer) {
  AtkObject* accessible = AccessibleOf(button);
  EXPECT_EQ(atk_object_get_role(accessible), ATK_ROLE_PUSH_BUTTON);
  EXPECT_STREQ(atk_object_get_name(accessible), "Update");
  EXPECT_TRUE(HasState(accessible, ATK_STATE_ENABLED));
  EXPECT_TRUE(HasState(accessible, ATK_STATE_SENSITIVE));
  ASSERT_TRUE(ATK_IS_ACTION(accessible));
  AtkAction* action = ATK_ACTION(accessible);
  ASSERT_EQ(atk_action_get_n_actions(action), 1);
  EXPECT_STREQ(atk_action_get_name(action, 0), "click");
  EXPECT_FALSE(atk_action_do_action(action, 1));

  button->Disable();
  EXPECT_FALSE(HasState(accessible, ATK_STATE_ENABLED));
  button->Enable();

  ASSERT_TRUE(atk_action_do_action(action, 0));
  // The reader has its answer before the owner's handler (possibly a whole download) runs.
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(testsupport::PumpUntil([this] { return clicks == 1; }));
  testsupport::PumpFor(std::chrono::milliseconds(50));
  EXPECT_EQ(clicks, 1);
}

// What stops a mouse click stops a press, also when it comes between the request and
// its delivery; a press never reaches a destroyed button.
TEST_F(AccessibleButtonTest, PressDoesNothingWhereAClickCouldNotReachTheButton) {
  const struct {
    const char* name;
    bool refusedAtOnce;
    std::function<void(AccessibleButtonTest&)> before;  // before the request
    std::function<void(AccessibleButtonTest&)> after;   // between request and delivery
  } cases[] = {
      {"disabled", true, [](AccessibleButtonTest& f) { f.button->Disable(); }, nullptr},
      {"parent disabled", true, [](AccessibleButtonTest& f) { f.panel->Disable(); }, nullptr},
      {"hidden", true, [](AccessibleButtonTest& f) { f.button->Hide(); }, nullptr},
      {"disabled meanwhile", false, nullptr, [](AccessibleButtonTest& f) { f.button->Disable(); }},
      {"hidden meanwhile", false, nullptr, [](AccessibleButtonTest& f) { f.button->Hide(); }},
      {"destroyed meanwhile", false, nullptr,
       [](AccessibleButtonTest& f) {
         f.button->Destroy();
         f.button = nullptr;
       }},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    if (button == nullptr) {
      button = new FlatButton(panel, 7, "Update", Primary);
      ASSERT_TRUE(testsupport::PumpUntil([this] { return button->IsShownOnScreen(); }));
    }
    if (each.before) each.before(*this);
    const bool accepted = atk_action_do_action(ATK_ACTION(AccessibleOf(button)), 0);
    EXPECT_EQ(accepted, !each.refusedAtOnce);
    if (each.after) each.after(*this);
    testsupport::PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(clicks, 0);

    panel->Enable();
    if (button != nullptr) {
      button->Enable();
      button->Show();
    }
  }
}

// A screen reader may hold the accessible after the button is gone: it then says so and
// does nothing.
TEST_F(AccessibleButtonTest, AccessibleHeldBeyondTheButtonIsDefunct) {
  AtkObject* accessible = AccessibleOf(button);
  g_object_ref(accessible);
  button->Destroy();
  button = nullptr;
  testsupport::PumpFor(std::chrono::milliseconds(30));

  EXPECT_TRUE(HasState(accessible, ATK_STATE_DEFUNCT));
  EXPECT_FALSE(atk_action_do_action(ATK_ACTION(accessible), 0));
  testsupport::PumpFor(std::chrono::milliseconds(50));
  EXPECT_EQ(clicks, 0);
  g_object_unref(accessible);
}

// Windows not exposed keep what the toolkit gives them.
TEST_F(AccessibleButtonTest, OtherWindowsKeepTheToolkitsAccessible) {
  AtkObject* accessible = AccessibleOf(panel);
  EXPECT_EQ(atk_object_get_role(accessible), ATK_ROLE_PANEL);
  EXPECT_FALSE(ATK_IS_ACTION(accessible));
  ASSERT_EQ(atk_object_get_n_accessible_children(accessible), 1);
  AtkObject* child = atk_object_ref_accessible_child(accessible, 0);
  EXPECT_EQ(child, AccessibleOf(button));
  g_object_unref(child);
}

TEST(AccessibleProgressBarTest, ReportsItsValueWithinTheRangeAndAnnouncesChanges) {
  wxPanel* panel = CreateBrandFrame("AccessibleProgressBarTest", wxPoint(40, 40),
                                    wxSize(460, 80));
  auto* bar = new ProgressBar(panel, wxSize(400, 6), "Progress Bar");
  panel->GetParent()->Show();
  ASSERT_TRUE(testsupport::PumpUntil([bar] { return bar->IsShownOnScreen(); }));

  AtkObject* accessible = AccessibleOf(bar);
  EXPECT_EQ(atk_object_get_role(accessible), ATK_ROLE_PROGRESS_BAR);
  ASSERT_TRUE(ATK_IS_VALUE(accessible));
  AtkValue* value = ATK_VALUE(accessible);
  AtkRange* range = atk_value_get_range(value);
  ASSERT_NE(range, nullptr);
  EXPECT_EQ(atk_range_get_lower_limit(range), 0);
  EXPECT_EQ(atk_range_get_upper_limit(range), 100);
  atk_range_free(range);

  int announcements = 0;
  g_signal_connect(accessible, "notify::accessible-value",
                   G_CALLBACK(+[](GObject*, GParamSpec*, gpointer count) {
                     ++*static_cast<int*>(count);
                   }),
                   &announcements);

  // The popup closes itself with 101; a reader never sees more than the whole.
  const struct {
    int written;
    double reported;
  } cases[] = {{0, 0}, {42, 42}, {100, 100}, {101, 100}, {-5, 0}};
  for (const auto& each : cases) {
    announcements = 0;
    bar->value = each.written;
    bar->Refresh();
    EXPECT_EQ(announcements, 1) << each.written;
    double current = -1;
    atk_value_get_value_and_text(value, &current, nullptr);
    EXPECT_EQ(current, each.reported) << each.written;
    // The older query, which some readers still use.
    GValue old = G_VALUE_INIT;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    atk_value_get_current_value(value, &old);
    G_GNUC_END_IGNORE_DEPRECATIONS
    EXPECT_EQ(g_value_get_double(&old), each.reported) << each.written;
    g_value_unset(&old);
  }

  g_signal_handlers_disconnect_matched(accessible, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr,
                                       &announcements);
  panel->GetParent()->Destroy();
  testsupport::PumpFor(std::chrono::milliseconds(30));
}
