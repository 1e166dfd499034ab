/*
 * Checks what a single control reads from the skin and how it reports, times, repaints and gives
 * up the focus. The fixture loads one skin; a test then builds the form Main or Fussy and either
 * looks up controls the form made from it or constructs Recorder controls by name, by kind or
 * purely in code. Results are read from the Recorder's log, the kit's message boxes and the form's
 * dirty rectangle, and the timer test steps the clock with advance_ms.
 */
#include "skin/control.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "skin/form.h"
#include "skin/form_impl.h"
#include "tests/skin/form_fixture.h"
#include "tests/support/form_kit.h"

namespace zazaviz {
namespace {

using formtest::Recorder;
using ::testing::ElementsAre;

// Picky, Timed and Made name no kind, so the form does not create them and a test can construct a
// control of that name itself. Unknown names a kind for which no control is made. WantFocus is the
// unsupported property that the report tests count.
const char* const kSkin = R"(application "Viruvuror_1.0"
size 240 320
form Main
  point Size 240 266
  control Anchored Test.Recorder
    string AnchorX "BOTH_SIDE"
    string AnchorY "both_side"
    string Cursor "HAND"
    integer TabOrder 4
    integer ZOrder 2
    point Position 10 20
    point Size 30 40
  control NoSize Test.Recorder
    point Position 5 5
  control Picky
    integer WantFocus 1
  control Timed
    point Position 0 0
    point Size 10 10
  control Unknown Some.Kind
    point Size 10 10
form Fussy
  point Size 100 100
  control Listed Test.Recorder
    integer WantFocus 1
  control Made
    integer WantFocus 1
kind Test.Kind
  point Size 7 8
  string AnchorX "RATIO"
)";

class ControlTest : public ::testing::Test {
 protected:
  void SetUp() override { kit.load_skin(kSkin); }

  form_kit::FormKit kit;
  formtest::RecorderKind kind;
};

TEST_F(ControlTest, ReadsTheCommonPropertiesAndMatchesAnchorKeywordsExactly) {
  Form form(nullptr, kit.properties(), u"Main");
  Recorder* c = formtest::find(form, u"Anchored");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->anchor_x, kAnchorBothSide);
  EXPECT_EQ(c->anchor_y, kAnchorMinSide);  // lower case is no keyword
  EXPECT_EQ(c->cursor(), cursor_by_name(u"HAND"));
  EXPECT_EQ(c->tab_order, 4);
  EXPECT_EQ(c->zorder, 2);
  EXPECT_EQ(c->skin_position, (Point{10, 20}));
  EXPECT_EQ(c->skin_size, (Size{30, 40}));
  EXPECT_EQ(c->design_size(), (Size{30, 40}));
  EXPECT_EQ(c->name, u"Anchored");
  EXPECT_TRUE(c->kind_name.empty());

  // The keywords map to 0 to 4. Anything else, the empty word included, falls back to 0, the same
  // as MIN_SIDE.
  EXPECT_EQ(anchor_from_keyword(u"MIN_SIDE"), 0);
  EXPECT_EQ(anchor_from_keyword(u"BOTH_SIDE"), 1);
  EXPECT_EQ(anchor_from_keyword(u"MAX_SIDE"), 2);
  EXPECT_EQ(anchor_from_keyword(u"RATIO"), 3);
  EXPECT_EQ(anchor_from_keyword(u"CENTER"), 4);
  EXPECT_EQ(anchor_from_keyword(u"center"), 0);
  EXPECT_EQ(anchor_from_keyword(u""), 0);
}

TEST_F(ControlTest, KindAndCodeControlsReadTheirOwnPropertiesOrNone) {
  Form form(nullptr, kit.properties(), u"Main");
  Recorder kind_control(form, u"Test.Kind", kModeKind);
  EXPECT_TRUE(kind_control.name.empty());
  EXPECT_EQ(kind_control.kind_name, u"Test.Kind");
  EXPECT_EQ(kind_control.skin_size, (Size{7, 8}));
  EXPECT_EQ(kind_control.anchor_x, kAnchorRatio);
  // Code controls read nothing, even where the skin has a control of their name.
  Recorder code(form, u"Timed", kModeCode);
  // The skin gives Timed a size of 10 by 10, so zero shows that it was not read, neither on
  // construction nor by the explicit reload below.
  EXPECT_EQ(code.skin_size, (Size{}));
  code.reload_properties();
  EXPECT_EQ(code.skin_size, (Size{}));
}

TEST_F(ControlTest, ContainsPointIncludesTheStartEdgesOnly) {
  Form form(nullptr, kit.properties(), u"Main");
  Recorder* c = formtest::find(form, u"Anchored");
  ASSERT_EQ(c->position, (Point{10, 20}));
  // Position 10,20 and size 30 by 40 cover x 10 to 39 and y 20 to 59; 10 + 30 = 40 and 20 + 40 =
  // 60 are already outside. Two controls that share an edge therefore never both claim a pixel on
  // it.
  EXPECT_TRUE(c->contains_point({10, 20}));
  EXPECT_TRUE(c->contains_point({39, 59}));
  EXPECT_FALSE(c->contains_point({40, 20}));
  EXPECT_FALSE(c->contains_point({10, 60}));
  EXPECT_FALSE(c->contains_point({9, 20}));

  Recorder* empty = formtest::find(form, u"NoSize");
  EXPECT_EQ(empty->size, (Size{0, 0}));
  // A zero size covers nothing, not even the control's own position.
  EXPECT_FALSE(empty->contains_point({5, 5}));
}

TEST_F(ControlTest, SkinListCreatesKnownKindsOnlyAndOwnsThem) {
  Form form(nullptr, kit.properties(), u"Main");
  EXPECT_NE(form.find_control(u"Anchored"), nullptr);
  EXPECT_NE(form.find_control(u"NoSize"), nullptr);
  EXPECT_EQ(form.find_control(u"Unknown"), nullptr);
  EXPECT_EQ(form.owned.size(), 2u);
}

TEST_F(ControlTest, UnsupportedPropertyShowsOneMessageBoxAndLogs) {
  Form form(nullptr, kit.properties(), u"Main");
  // Counted after the form is built, so only boxes caused by Picky add to it.
  const std::size_t before = kit.message_boxes().size();
  Recorder picky(form, u"Picky");
  auto boxes = kit.message_boxes();
  ASSERT_EQ(boxes.size(), before + 1);
  EXPECT_EQ(boxes.back().caption, u"Unsupported");
  EXPECT_EQ(boxes.back().text, u"Form {Main}\nControl {Picky}\nCount Property {WantFocus}\n");
  EXPECT_EQ(boxes.back().owner, form.window_handle());
  EXPECT_NE(
      kit.log().find(u"Unsupported: Form {Main}\nControl {Picky}\nCount Property {WantFocus}\n"),
      std::u16string::npos);
  // A string property the skin sets the same way, and one it does not set.
  picky.report_unsupported_string(u"Missing");
  EXPECT_EQ(kit.message_boxes().size(), before + 1);
}

// One report per control and property at the form's start and at each reload, for a control
// of the skin's list (made anew by the reload) as for one made by code (read again).
TEST_F(ControlTest, UnsupportedComesOncePerControlAndReload) {
  // Counts only the boxes with this caption: a comparison that holds adds 1.
  auto reports = [&] {
    std::size_t n = 0;
    for (const auto& box : kit.message_boxes()) n += box.caption == u"Unsupported";
    return n;
  };
  Form form(nullptr, kit.properties(), u"Fussy");
  EXPECT_EQ(reports(), 1u);
  Recorder made(form, u"Made");
  EXPECT_EQ(reports(), 2u);
  form.reload();
  // The reload adds two, one for Listed, which is made anew, and one for Made, which reads its
  // properties again. Loading the skin once more reloads the live form by itself, giving 6.
  EXPECT_EQ(reports(), 4u);
  kit.load_skin(kSkin);
  EXPECT_EQ(reports(), 6u);
}

TEST_F(ControlTest, TimerIdsComeFromOneCounterAndRestartStopsTheOldTimer) {
  Form form(nullptr, kit.properties(), u"Main");
  kit.pump();
  Recorder timed(form, u"Timed");
  // 0.75 seconds are 750 ms. The timer repeats without being started again, as the second wait of
  // 750 ms shows.
  timed.start_timer(0.75);
  const std::uint64_t first = timed.timer_id;
  EXPECT_GE(first, 1u);
  kit.advance_ms(749);
  EXPECT_THAT(timed.take(), ElementsAre());
  kit.advance_ms(1);
  EXPECT_THAT(timed.take(), ElementsAre("timer"));
  kit.advance_ms(750);
  EXPECT_THAT(timed.take(), ElementsAre("timer"));

  // Leaves the old timer 250 ms short of its expiry. If it survived the restart, it would fire
  // within the 749 ms waited below.
  kit.advance_ms(500);
  timed.start_timer(0.75);  // restarts: the next expiry is 750 ms from now
  EXPECT_EQ(timed.timer_id, first + 1);
  EXPECT_FALSE(platform::kill_timer(form.window_handle(), first));
  kit.advance_ms(749);
  EXPECT_THAT(timed.take(), ElementsAre());
  kit.advance_ms(1);
  EXPECT_THAT(timed.take(), ElementsAre("timer"));

  timed.stop_timer();
  // 0 stands for no timer, so a running timer's id has to be at least 1.
  EXPECT_EQ(timed.timer_id, 0u);
  kit.advance_ms(2000);
  EXPECT_THAT(timed.take(), ElementsAre());
  // Another id is dispatched to nobody.
  timed.dispatch_timer(first);
  EXPECT_THAT(timed.take(), ElementsAre());
}

TEST_F(ControlTest, HidingRepaintsWhereTheControlWasAndMovingRepaintsBothPlaces) {
  Form form(nullptr, kit.properties(), u"Main");
  // Pumping clears what building the form left dirty, so the rectangle starts out empty.
  kit.pump();
  Recorder* c = formtest::find(form, u"Anchored");
  ASSERT_EQ(form.impl()->dirty_size, (Size{}));
  c->set_visible(false);
  EXPECT_EQ(form.impl()->dirty_position, (Point{10, 20}));
  EXPECT_EQ(form.impl()->dirty_size, (Size{30, 40}));
  kit.pump();
  c->set_visible(true);
  c->set_rect({100, 100}, {10, 10});
  EXPECT_EQ(form.impl()->dirty_position, (Point{10, 20}));
  // The dirty area is one box around both places: from 10,20 to the far corner of the new one at
  // 110,110, which is 100 by 90.
  EXPECT_EQ(form.impl()->dirty_size, (Size{100, 90}));
}

TEST_F(ControlTest, HidingOrDisablingTheFocusedControlMovesTheFocusOn) {
  Form form(nullptr, kit.properties(), u"Main");
  Recorder a(form, u"", kModeCode), b(form, u"", kModeCode), c(form, u"", kModeCode);
  a.tab_order = 1, b.tab_order = 2, c.tab_order = 3;
  form.set_active(true);
  // The skin's recorders (tab orders 0 and 4) are candidates too: give them no focus.
  formtest::find(form, u"Anchored")->set_focusable(false);
  formtest::find(form, u"NoSize")->set_focusable(false);
  form.set_focused_control(&a);
  a.set_visible(false);
  EXPECT_EQ(form.focused, &b);
  // The control hears of being hidden before it loses the focus; disabling below keeps the same
  // order.
  EXPECT_THAT(a.take(), ElementsAre("focus+", "hidden", "focus-"));
  b.set_enabled(false);
  EXPECT_EQ(form.focused, &c);
  EXPECT_THAT(b.take(), ElementsAre("focus+", "disabled", "focus-"));
  c.set_focusable(false);
  // a is hidden, b disabled and both skin controls are unfocusable, so no candidate is left and
  // the focus is cleared.
  EXPECT_EQ(form.focused, nullptr);
  // Shown again, visible, enabled and focusable while nothing has the focus: it takes it.
  a.set_visible(true);
  EXPECT_EQ(form.focused, &a);
}

}  // namespace
}  // namespace zazaviz
