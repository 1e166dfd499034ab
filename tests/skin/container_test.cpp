/*
 * Checks how a container lays out, paints, hit-tests, focuses and feeds events to its controls,
 * mostly through a Form built on a skin held in a string. The usual path is that SetUp loads the
 * skin, a test builds a Form, adds Recorder controls in code, calls a form method such as
 * pointer_down, and compares the notifications each Recorder logged. take() hands out the log and
 * empties it, so it also serves to drop setup entries. Controls join the form's list on
 * construction, so creation order matters among equal z-orders, and the form must be declared
 * first to outlive them.
 */
#include "skin/container.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "platform/raster/dc.h"
#include "skin/form.h"
#include "skin/keys.h"
#include "tests/skin/form_fixture.h"
#include "tests/support/form_kit.h"

namespace zazaviz {
namespace {

using formtest::Recorder;
using ::testing::ElementsAre;

// The five controls of Main share start 200 and height 40 and differ only in AnchorY and x, so a
// height change shows each anchor mode by itself. Min names no anchor and gets the default. Empty
// has neither size nor controls, which leaves its list to what a test adds.
const char* const kSkin = R"(application "Viruvuror_1.0"
size 240 320
form Main
  point Size 240 266
  control Min Test.Recorder
    point Position 0 200
    point Size 20 40
  control Max Test.Recorder
    string AnchorY "MAX_SIDE"
    point Position 20 200
    point Size 20 40
  control Both Test.Recorder
    string AnchorY "BOTH_SIDE"
    point Position 40 200
    point Size 20 40
  control Ratio Test.Recorder
    string AnchorY "RATIO"
    point Position 60 200
    point Size 20 40
  control Center Test.Recorder
    string AnchorY "CENTER"
    point Position 80 200
    point Size 20 40
form Empty
)";

class ContainerTest : public ::testing::Test {
 protected:
  void SetUp() override { kit.load_skin(kSkin); }

  form_kit::FormKit kit;
  formtest::RecorderKind kind;
};

// One axis of one control: design is the container's extent in the skin, now its present extent.
// The origin is left out because every row runs with two of them.
struct AxisCase {
  int anchor;
  int design, now, start, extent;
  int want_start, want_extent;
};

TEST(LayoutAxisTest, FiveModes) {
  // Growing from 266 to 320 leaves 54 to hand out: MAX_SIDE moves the start to 200 + 54 = 254,
  // BOTH_SIDE stretches the extent to 40 + 54 = 94. RATIO scales both numbers and drops the
  // fraction, 200 * 320 / 266 = 240 and 40 * 320 / 266 = 48. In the last row the half extent is 3
  // / 2 = 1, so the centre is -6, and -7 - 1 gives -8.
  const AxisCase cases[] = {
      {kAnchorMinSide, 266, 320, 200, 40, 200, 40},
      {kAnchorMaxSide, 266, 320, 200, 40, 254, 40},
      {kAnchorBothSide, 266, 320, 200, 40, 200, 94},
      {kAnchorRatio, 266, 320, 200, 40, 240, 48},
      {kAnchorCenter, 266, 320, 200, 40, 244, 40},  // 320 * 220 / 266 - 20
      {kAnchorRatio, 0, 320, 200, 40, 200, 40},     // no design extent: the near edge
      {kAnchorCenter, 0, 320, 200, 40, 200, 40},
      {kAnchorMaxSide, 266, 200, 200, 40, 134, 40},  // shrinking
      {kAnchorCenter, 266, 320, -7, 3, -8, 3},       // 320 * -6 / 266 truncates to -7
  };
  for (const AxisCase& c : cases) {
    std::int32_t s = 0, e = 0;
    layout_axis(c.anchor, 0, c.now, c.design, c.start, c.extent, s, e);
    EXPECT_EQ(s, c.want_start) << "anchor " << c.anchor << " design " << c.design;
    EXPECT_EQ(e, c.want_extent) << "anchor " << c.anchor << " design " << c.design;
    // The origin is added after the scaling. Scaled along with the start, RATIO would give 205 *
    // 320 / 266 = 246 instead of 240 + 5 = 245.
    layout_axis(c.anchor, 5, c.now, c.design, c.start, c.extent, s, e);
    EXPECT_EQ(s, c.want_start + 5) << "origin offset, anchor " << c.anchor;
  }
}

// Results beyond 32 bits are limited to the range, whatever the anchor (a panel at 7864080
// with a child of size -15728400 once wrapped round).
TEST(LayoutAxisTest, ResultsStayInThe32BitRange) {
  // The origin is part of the row here, since the limit must hold for the sum of origin and start
  // and not just for the scaling.
  struct Case {
    int anchor;
    std::int32_t origin, now, design, start, extent;
    std::int32_t want_start, want_extent;
  };
  const std::int32_t top = INT32_MAX, bottom = INT32_MIN;
  // In the second row RATIO turns start 10 into 1000 * 10 / 10 = 1000; added to top - 10 that ends
  // at top, while the extent of 1000 fits and stays. In the fourth, BOTH_SIDE adds 100 to an
  // extent already at top. In the sixth, MAX_SIDE adds 200 to an origin at top, yet the extent 5
  // is untouched, because start and extent are limited separately.
  const Case cases[] = {
      {kAnchorRatio, 7864080, 7864080, 1, 0, -15728400, 7864080, bottom},
      {kAnchorRatio, top - 10, 1000, 10, 10, 10, top, 1000},
      {kAnchorRatio, 0, 4, 1, bottom, bottom, bottom, bottom},
      {kAnchorBothSide, 0, 100, 0, 0, top, 0, top},
      {kAnchorBothSide, 0, bottom, top, 0, 0, 0, bottom},
      {kAnchorMaxSide, top, 100, 0, 100, 5, top, 5},
      {kAnchorMinSide, bottom, 10, 10, -1, 5, bottom, 5},
      {kAnchorCenter, top, 1000, 1, top, 2, top, 2},
  };
  for (const Case& c : cases) {
    std::int32_t s = 0, e = 0;
    layout_axis(c.anchor, c.origin, c.now, c.design, c.start, c.extent, s, e);
    EXPECT_EQ(s, c.want_start) << "anchor " << c.anchor << " origin " << c.origin;
    EXPECT_EQ(e, c.want_extent) << "anchor " << c.anchor << " origin " << c.origin;
  }
}

TEST_F(ContainerTest, AnchorsLayTheSkinControlsOutForANewSize) {
  Form form(nullptr, kit.properties(), u"Main");
  EXPECT_EQ(form.design_size, (Size{240, 266}));
  // The width stays at 240, so the x positions keep their skin values and only the growth from 266
  // to 320 shows.
  form.set_geometry({0, 0}, {240, 320});
  EXPECT_EQ(form.find_control(u"Min")->position, (Point{0, 200}));
  EXPECT_EQ(form.find_control(u"Max")->position, (Point{20, 254}));
  EXPECT_EQ(form.find_control(u"Both")->position, (Point{40, 200}));
  EXPECT_EQ(form.find_control(u"Both")->size, (Size{20, 94}));
  EXPECT_EQ(form.find_control(u"Ratio")->position, (Point{60, 240}));
  EXPECT_EQ(form.find_control(u"Ratio")->size, (Size{20, 48}));
  EXPECT_EQ(form.find_control(u"Center")->position, (Point{80, 244}));
}

TEST_F(ContainerTest, RequiredSizeGrowsForStretchedControlsThatNeedMore) {
  // Asks for 30 more in width and 7 more in height than its skin size, so each axis can be told by
  // its number in the result.
  class Wide : public Recorder {
   public:
    using Recorder::Recorder;
    Size design_size() override { return {skin_size.width + 30, skin_size.height + 7}; }
  };
  Form form(nullptr, kit.properties(), u"Main");
  EXPECT_EQ(form.required_size(), (Size{240, 266}));
  Wide wide(form, u"", kModeCode);
  wide.skin_size = {10, 10};
  EXPECT_EQ(form.required_size(), (Size{240, 266}));  // MIN_SIDE on both axes
  // Only an axis anchored to both sides passes a shortage on to the container. The design size is
  // 40 by 17 against a skin size of 10 by 10, so x adds 30 to 240 here, and y adds 7 to 266 below.
  wide.anchor_x = kAnchorBothSide;
  EXPECT_EQ(form.required_size(), (Size{270, 266}));
  wide.anchor_y = kAnchorBothSide;
  EXPECT_EQ(form.required_size(), (Size{270, 273}));
}

TEST_F(ContainerTest, EqualZOrdersPaintNewerFirstAndHitOlderFirst) {
  Form form(nullptr, kit.properties(), u"Empty");
  Recorder older(form, u"", kModeCode), newer(form, u"", kModeCode);
  for (Recorder* r : {&older, &newer}) {
    r->set_rect({0, 0}, {10, 10});
    r->record_paint = true;
  }
  // The list is in paint order, back to front, and a new control goes in before those of equal
  // z-order. The hit test prefers the other end, so it finds the older control, which is painted
  // last and is therefore the one seen.
  ASSERT_THAT(form.controls, ElementsAre(&newer, &older));
  EXPECT_EQ(form.control_at({5, 5}), &older);

  std::vector<Recorder*> order;
  // Logs its own address in a shared vector. The vector is held by reference, so it has to be
  // declared before the control.
  class Order : public Recorder {
   public:
    Order(Container& c, std::vector<Recorder*>& o) : Recorder(c, u"", kModeCode), log(o) {}
    void paint(Canvas&, Point, Size) override { log.push_back(this); }
    std::vector<Recorder*>& log;
  };
  Order top(form, order);
  top.set_rect({0, 0}, {10, 10});
  // Z-order 1 puts it after both zeros in the list, so it is hit first.
  top.set_zorder(1);
  EXPECT_EQ(form.control_at({5, 5}), &top);
  platform::Bitmap b(10, 10);
  platform::DrawContext dc(b);
  Canvas canvas(dc, {0, 0}, {10, 10});
  form.paint(canvas, {0, 0}, {10, 10});
  EXPECT_THAT(newer.take(), ElementsAre("paint"));
  EXPECT_THAT(older.take(), ElementsAre("paint"));
  EXPECT_THAT(order, ElementsAre(&top));
  // Only controls overlapping the dirty rectangle paint; touching edges do not overlap.
  form.paint(canvas, {10, 0}, {5, 5});
  // The control covers x 0 to 9 and the dirty rectangle starts at x 10, so no paint is logged.
  EXPECT_THAT(newer.take(), ElementsAre());
}

TEST_F(ContainerTest, ADisabledTopControlSwallowsThePress) {
  Form form(nullptr, kit.properties(), u"Empty");
  Recorder below(form, u"", kModeCode), top(form, u"", kModeCode);
  below.set_rect({0, 0}, {20, 20});
  top.set_rect({0, 0}, {20, 20});
  top.set_zorder(1);
  top.set_enabled(false);
  // Drops the entry that disabling logged, so the empty log below speaks for the pointer calls
  // alone.
  top.take();
  form.pointer_down({5, 5}, 0);
  form.pointer_up({5, 5}, 0);
  EXPECT_THAT(top.take(), ElementsAre());
  EXPECT_THAT(below.take(), ElementsAre());
  // The disabled control still wins the hit test, which shields the one below, but it becomes
  // neither captured nor hovered itself.
  EXPECT_EQ(form.captured, nullptr);
  EXPECT_EQ(form.hovered, nullptr);
}

TEST_F(ContainerTest, CaptureLastsUntilEveryKindIsReleased) {
  Form form(nullptr, kit.properties(), u"Empty");
  Recorder c(form, u"", kModeCode), other(form, u"", kModeCode);
  c.set_rect({0, 0}, {20, 20});
  other.set_rect({30, 0}, {20, 20});
  form.set_active(true);  // focuses `other`, first in the z-order list
  c.take();
  EXPECT_THAT(other.take(), ElementsAre("focus+"));
  form.pointer_down({5, 5}, 0);
  // A second kind of press begins during the capture. The pointer_up that follows still leaves
  // this one held, so the capture has to last until context_up.
  form.context_down({6, 6}, 0);
  form.pointer_up({7, 7}, 1);
  EXPECT_EQ(form.captured, &c);
  form.pointer_move({35, 5});  // still captured: the move goes to c alone
  form.context_up({35, 5}, 0);
  EXPECT_EQ(form.captured, nullptr);
  // Hover and focus come before the press itself. The release does not work out the hover again:
  // the pointer ends over `other` at 35,5, yet c logs no leave and `other` no enter.
  EXPECT_THAT(c.take(), ElementsAre("enter", "focus+", "down 5,5 0", "context-down 6,6 0",
                                    "up 7,7 1", "move 35,5", "context-up 35,5 0"));
  EXPECT_THAT(other.take(), ElementsAre("focus-"));
  form.pointer_up({35, 5}, 0);  // nothing captured: goes nowhere
  EXPECT_THAT(other.take(), ElementsAre());
}

TEST_F(ContainerTest, DisablingTheContainerReleasesTheCapturedControl) {
  Form form(nullptr, kit.properties(), u"Empty");
  Recorder c(form, u"", kModeCode);
  c.set_rect({0, 0}, {20, 20});
  form.pointer_down({5, 6}, 0);
  c.take();
  form.set_enabled(false);
  EXPECT_EQ(form.captured, nullptr);
  EXPECT_EQ(form.hovered, nullptr);
  // An up of each kind is sent, though only one was down, at the last pointer position 5,6, so no
  // press state can linger in the control. The leave comes before them and the disabled notice
  // after.
  EXPECT_THAT(c.take(),
              ElementsAre("leave", "up 5,6 0", "middle-up 5,6 0", "context-up 5,6 0", "disabled"));
  form.set_enabled(true);
  // Enabling brings no hover back by itself, even though the pointer has not moved away.
  EXPECT_THAT(c.take(), ElementsAre("enabled"));
}

TEST_F(ContainerTest, FocusMovesByTabOrderAndWrapsWithoutHandling) {
  Form form(nullptr, kit.properties(), u"Empty");
  Recorder a(form, u"", kModeCode), b(form, u"", kModeCode), c(form, u"", kModeCode);
  a.tab_order = 2, b.tab_order = 1, c.tab_order = 1;  // b and c tie: z-order list order (c, b)
  form.set_active(true);
  EXPECT_EQ(form.focused, &c);  // activation focuses the first in tab order
  EXPECT_THAT(c.take(), ElementsAre("focus+"));

  // The ring is c, b, a. Tab and Down step forward, Up steps back and Left does nothing. The
  // result tells a plain step from a wrap, so a caller can see that the end of the ring was passed
  // even though the focus did move.
  EXPECT_TRUE(form.key_down(kKeyTab));
  EXPECT_EQ(form.focused, &b);
  EXPECT_TRUE(form.key_down(kKeyDown));
  EXPECT_EQ(form.focused, &a);
  EXPECT_FALSE(form.key_down(kKeyTab));  // the last: wraps to the first, not handled
  EXPECT_EQ(form.focused, &c);
  EXPECT_FALSE(form.key_down(kKeyUp));  // the first: wraps to the last, not handled
  EXPECT_EQ(form.focused, &a);
  EXPECT_TRUE(form.key_down(kKeyUp));
  EXPECT_EQ(form.focused, &b);
  EXPECT_FALSE(form.key_down(kKeyLeft));

  // The focused control sees the key first; handling it ends the routing.
  b.handles_keys = true;
  b.take();
  EXPECT_TRUE(form.key_down(kKeyTab));
  EXPECT_EQ(form.focused, &b);
  // 18 is the value of kKeyTab. Had b not handled it, the form would have stepped on to a.
  EXPECT_THAT(b.take(), ElementsAre("key-down 18"));
}

TEST_F(ContainerTest, InactiveContainerKeepsItsFocusSilently) {
  Form form(nullptr, kit.properties(), u"Empty");
  Recorder a(form, u"", kModeCode), b(form, u"", kModeCode);
  // The choice is stored at once, but is_focused also needs an active form, so it stays false
  // until set_active.
  form.set_focused_control(&a);  // inactive: no notifications
  EXPECT_THAT(a.take(), ElementsAre());
  EXPECT_FALSE(form.is_focused(&a));
  form.set_active(true);
  EXPECT_TRUE(form.is_focused(&a));
  form.set_active(false);
  // Going inactive sends focus- but keeps the reference, so a later activation can return to the
  // same control.
  EXPECT_EQ(form.focused, &a);
  EXPECT_THAT(a.take(), ElementsAre("focus+", "focus-"));
  form.set_active(false);
  EXPECT_THAT(a.take(), ElementsAre());
}

// Hiding, disabling or making the focused control unfocusable hands the focus to the next in
// tab order (the last one's goes round to the first).
TEST_F(ContainerTest, AFocusedControlThatCannotKeepTheFocusHandsItToTheNext) {
  struct Case {
    const char* what;
    void (*take_away)(Control&);
  };
  const Case cases[] = {
      {"hidden", [](Control& c) { c.set_visible(false); }},
      {"disabled", [](Control& c) { c.set_enabled(false); }},
      {"unfocusable", [](Control& c) { c.set_focusable(false); }},
  };
  for (const Case& k : cases) {
    for (int from : {1, 2}) {
      Form form(nullptr, kit.properties(), u"Empty");
      // The list reads second, first, third, so walking it from front to back instead of by tab
      // order would pick the wrong control.
      Recorder third(form, u"", kModeCode), first(form, u"", kModeCode),
          second(form, u"", kModeCode);
      first.tab_order = 1, second.tab_order = 2, third.tab_order = 3;
      form.set_active(true);
      // The first control is repeated at the end for the wrap: from 1 expects third, and from 2
      // expects first without any modulo.
      Control* const want[] = {&first, &second, &third, &first};
      form.set_focused_control(want[from]);
      k.take_away(*want[from]);
      EXPECT_EQ(form.focused, want[from + 1]) << k.what << " from " << from;
    }
  }
}

TEST_F(ContainerTest, NoCandidateClearsTheFocus) {
  Form form(nullptr, kit.properties(), u"Empty");
  Recorder a(form, u"", kModeCode);
  form.set_focused_control(&a);
  // Writing the field bypasses set_focusable, which would have moved the focus at once. The form
  // keeps a until Tab looks for a candidate, finds none and clears the reference.
  a.focusable = false;
  EXPECT_FALSE(form.key_down(kKeyTab));
  EXPECT_EQ(form.focused, nullptr);
}

TEST_F(ContainerTest, TextAndKeyUpGoToTheFocusedControl) {
  Form form(nullptr, kit.properties(), u"Empty");
  EXPECT_FALSE(form.text_input(u"x"));
  EXPECT_FALSE(form.key_up(kKeyTab));
  Recorder a(form, u"", kModeCode);
  a.handles_text = true;
  form.set_focused_control(&a);
  EXPECT_TRUE(form.text_input(u"x"));
  // The false is the control's own answer, not a missing target: the log below shows that the key
  // arrived, 9 being the value of kKeyEnter.
  EXPECT_FALSE(form.key_up(kKeyEnter));
  EXPECT_THAT(a.take(), ElementsAre("text x", "key-up 9"));
}

TEST_F(ContainerTest, HoverFollowsThePointerAndAcceptingControls) {
  Form form(nullptr, kit.properties(), u"Empty");
  Recorder a(form, u"", kModeCode), b(form, u"", kModeCode);
  a.set_rect({0, 0}, {10, 10});
  b.set_rect({10, 0}, {10, 10});
  form.pointer_move({1, 1});
  form.pointer_move({11, 1});
  // No control lies here, so b only gets its leave, and no move is delivered.
  form.pointer_move({50, 50});
  EXPECT_THAT(a.take(), ElementsAre("enter", "move 1,1", "leave"));
  EXPECT_THAT(b.take(), ElementsAre("enter", "move 11,1", "leave"));
  form.pointer_move({1, 1});
  form.pointer_leave();
  EXPECT_EQ(form.hovered, nullptr);
}

TEST_F(ContainerTest, UnregisteringClearsEveryReference) {
  Form form(nullptr, kit.properties(), u"Empty");
  auto c = std::make_unique<Recorder>(form, u"Gone", kModeCode);
  c->set_rect({0, 0}, {10, 10});
  form.set_focused_control(c.get());
  // The press adds capture and hover to the focus set above, so with the timer below the form
  // refers to the control in every way the test checks.
  form.pointer_down({1, 1}, 0);
  c->start_timer(1.0);
  // Handle and id are read now because the control is gone when they are needed.
  const platform::WindowHandle w = form.window_handle();
  const std::uint64_t id = c->timer_id;
  c.reset();
  EXPECT_EQ(form.focused, nullptr);
  EXPECT_EQ(form.captured, nullptr);
  EXPECT_EQ(form.hovered, nullptr);
  EXPECT_EQ(form.find_control(u"Gone"), nullptr);
  // False means that no such timer exists any more: it was stopped along with the control.
  EXPECT_FALSE(platform::kill_timer(w, id));
  form.pointer_up({1, 1}, 0);  // nothing to reach
}

TEST_F(ContainerTest, TimerBroadcastReachesTheOwnerOfTheId) {
  Form form(nullptr, kit.properties(), u"Empty");
  Recorder a(form, u"", kModeCode), b(form, u"", kModeCode);
  a.start_timer(1.0);
  b.start_timer(1.0);
  // Calls the form directly, without running the clock. Only the control whose own id matches
  // answers.
  form.timer(b.timer_id);
  EXPECT_THAT(a.take(), ElementsAre());
  EXPECT_THAT(b.take(), ElementsAre("timer"));
}

TEST_F(ContainerTest, ATimerThatDestroysAnotherControlEndsNoBroadcastEarly) {
  Form form(nullptr, kit.properties(), u"Empty");
  auto victim = std::make_unique<Recorder>(form, u"", kModeCode);
  struct Killer : Recorder {
    using Recorder::Recorder;
    // Logs first, then destroys the other control while the form is still in the middle of its
    // broadcast.
    void on_timer() override {
      Recorder::on_timer();
      victim->reset();
    }
    std::unique_ptr<Recorder>* victim = nullptr;
  } killer(form, u"", kModeCode);
  // Newer controls go first among equals, so the list reads last, killer, victim.
  Recorder last(form, u"", kModeCode);
  killer.victim = &victim;
  killer.start_timer(1.0);
  last.timer_id = killer.timer_id;  // both answer the same id
  form.timer(killer.timer_id);      // the victim lies after the killer in the list
  EXPECT_EQ(victim, nullptr);
  EXPECT_THAT(killer.take(), ElementsAre("timer"));
  EXPECT_THAT(last.take(), ElementsAre("timer"));
}

// Destroys itself on one chosen notification. Its storage is poisoned rather than freed when it
// goes, so any later use through a stale pointer crashes at once, with or without a sanitizer.
class Doomed : public Recorder {
 public:
  using Recorder::Recorder;
  // Hands out the one static block, so only one Doomed may be alive at a time.
  static void* operator new(std::size_t size) {
    EXPECT_LE(size, sizeof(storage));
    return storage;
  }
  static void operator delete(void* p) { std::memset(p, 0xA5, sizeof(storage)); }

  // Like the other overrides, this logs first and calls die last, because no member may be touched
  // once die has run.
  void on_pointer_up(Point p, int f) override {
    Recorder::on_pointer_up(p, f);
    die("up");
  }
  void on_pointer_leave(Control* next) override {
    Recorder::on_pointer_leave(next);
    die("leave");
  }
  void on_pointer_enter() override {
    Recorder::on_pointer_enter();
    die("enter");
  }
  void on_shown(bool v) override {
    Recorder::on_shown(v);
    die("shown");
  }
  void on_enabled_changed(bool e) override {
    Recorder::on_enabled_changed(e);
    die("enabled");
  }
  // Events other than the chosen one pass through. The flag is set before the delete, since `gone`
  // itself lies in the storage that gets poisoned.
  void die(const std::string& event) {
    if (event != dies_on) return;
    *gone = true;
    delete this;
  }

  std::string dies_on;
  bool* gone = nullptr;
  alignas(std::max_align_t) static inline unsigned char storage[4096];
};

// A control that destroys itself inside a notification: the container and the control's own
// code touch it no more, and no reference to it stays behind.
TEST_F(ContainerTest, AControlThatDestroysItselfInANotificationIsNotTouchedAgain) {
  struct Case {
    const char* dies_on;
    std::function<void(Form&, Control&)> act;  // the control at 0,0 10x10, hovered first
  } cases[] = {
      {"up",
       [](Form& f, Control&) {
         // The press captures the control, then disabling the form sends the ups. It dies on the
         // first one, with middle-up and context-up still due.
         f.pointer_down({1, 1}, 0), f.set_enabled(false);
       }},
      {"leave",
       [](Form& f, Control&) {
         f.pointer_move({50, 50});
       }},
      {"enter",
       [](Form& f, Control&) {
         // It dies on being entered, before the move itself is passed on.
         f.pointer_move({2, 2});
       }},
      {"enter",
       [](Form& f, Control&) {
         // pointer_down enters the control before pressing it, so it is already gone when the
         // press would be delivered and captured.
         f.pointer_down({2, 2}, 0), f.pointer_up({2, 2}, 0);
       }},
      {"shown", [](Form&, Control& c) { c.set_visible(false); }},
      {"enabled", [](Form&, Control& c) { c.set_enabled(false); }},
      {"enabled", [](Form& f, Control&) { f.set_enabled(false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dies_on);
    Form form(nullptr, kit.properties(), u"Empty");
    Recorder other(form, u"", kModeCode);
    other.set_rect({40, 40}, {20, 20});
    bool gone = false;
    auto* doomed = new Doomed(form, u"Doomed", kModeCode);
    doomed->gone = &gone;
    doomed->set_rect({0, 0}, {10, 10});
    if (std::string(c.dies_on) == "enter") {
      form.pointer_move({50, 50});  // start away from it
    } else {
      form.set_focused_control(doomed);
      form.pointer_move({1, 1});
    }
    // Armed only now, so that the enter sent while setting up did not destroy it.
    doomed->dies_on = c.dies_on;
    c.act(form, *doomed);
    // Stops if the control is still alive, since the next round would build another one in the
    // same storage.
    ASSERT_TRUE(gone);
    EXPECT_EQ(form.find_control(u"Doomed"), nullptr);
    EXPECT_EQ(form.captured, nullptr);
    // `other` covers 50,50 and may be hovered by now, so this cannot ask for null. The stale
    // pointer is compared, not followed.
    EXPECT_NE(form.hovered, static_cast<Control*>(doomed));
    EXPECT_NE(form.focused, static_cast<Control*>(doomed));
    form.pointer_up({2, 2}, 0);  // nothing captured is reached
  }
}

TEST_F(ContainerTest, ContainerVisibilityTellsVisibleControls) {
  Form form(nullptr, kit.properties(), u"Empty");
  Recorder a(form, u"", kModeCode), hidden(form, u"", kModeCode);
  hidden.set_visible(false);
  hidden.take();
  form.set_visible(false);
  form.set_visible(false);
  EXPECT_FALSE(a.visible_to_user());
  EXPECT_THAT(a.take(), ElementsAre("hidden"));
  // It was invisible to the user already, so hiding and showing the container changes nothing for
  // it.
  EXPECT_THAT(hidden.take(), ElementsAre());
  form.set_visible(true);
  EXPECT_THAT(a.take(), ElementsAre("shown"));
}

TEST_F(ContainerTest, ReloadRebuildsSkinControlsAndKeepsCodeControls) {
  Form form(nullptr, kit.properties(), u"Main");
  Recorder mine(form, u"Mine", kModeCode);
  Control* before = form.find_control(u"Min");
  ASSERT_NE(before, nullptr);
  form.reload();
  // `owned` holds the five controls made from the skin, while `controls` lists the code control
  // too, hence 6 below.
  EXPECT_EQ(form.owned.size(), 5u);
  EXPECT_EQ(form.find_control(u"Mine"), &mine);
  EXPECT_NE(form.find_control(u"Min"), nullptr);
  EXPECT_EQ(form.controls.size(), 6u);
}

// The seven notifications that stop in a control with 0 stop in a container too: the listener
// never hears them.
TEST_F(ContainerTest, SevenNotificationsNeverReachTheListener) {
  // Each answer is 1, so a notification that got through would show as a result other than 0.
  struct Loud : Listener {
    int on_double_click(Control*) override { return 1; }
    int on_pressed(Control*) override { return 1; }
    int on_hover_started(Control*) override { return 1; }
    int on_hover_ended(Control*) override { return 1; }
    int on_drag_started(Control*) override { return 1; }
    int on_drag_ended(Control*) override { return 1; }
    int on_scrolled(Control*, int) override { return 1; }
  } loud;
  Container inner(nullptr, kit.properties(), u"", kModeCode, &loud);
  Recorder child(inner, u"", kModeCode);
  // Containers and controls are both listeners, so one table of calls serves the two.
  const std::pair<const char*, int (*)(Listener&, Control*)> slots[] = {
      {"double click", [](Listener& l, Control* c) { return l.on_double_click(c); }},
      {"pressed", [](Listener& l, Control* c) { return l.on_pressed(c); }},
      {"hover started", [](Listener& l, Control* c) { return l.on_hover_started(c); }},
      {"hover ended", [](Listener& l, Control* c) { return l.on_hover_ended(c); }},
      {"drag started", [](Listener& l, Control* c) { return l.on_drag_started(c); }},
      {"drag ended", [](Listener& l, Control* c) { return l.on_drag_ended(c); }},
      {"scrolled", [](Listener& l, Control* c) { return l.on_scrolled(c, 3); }},
  };
  for (auto [what, call] : slots) {
    EXPECT_EQ(call(inner, &child), 0) << what;
    EXPECT_EQ(call(child, &child), 0) << what;
  }
}

TEST_F(ContainerTest, KindContainerHasNoFormAndNoDesignSize) {
  // In kind mode the name goes to kind_name and form_name stays empty, so create_listed_controls
  // has no form list to build from.
  Container kind_container(nullptr, kit.properties(), u"Auto.Button", kModeKind, nullptr);
  EXPECT_TRUE(kind_container.form_name.empty());
  EXPECT_EQ(kind_container.kind_name, u"Auto.Button");
  EXPECT_EQ(kind_container.design_size, (Size{}));
  kind_container.create_listed_controls();
  EXPECT_TRUE(kind_container.controls.empty());
}

TEST_F(ContainerTest, NotificationsGoUpToTheListener) {
  struct Up : Listener {
    int on_command(const std::u16string& c) override {
      commands.push_back(c);
      return 7;
    }
    int on_focus_request() override { return 3; }
    std::vector<std::u16string> commands;
  } up;
  Container inner(nullptr, kit.properties(), u"", kModeCode, &up);
  Recorder child(inner, u"", kModeCode);
  // The command passes from child to inner to up, and the 7 comes back the same way.
  EXPECT_EQ(child.on_command(u"Go"), 7);
  EXPECT_EQ(inner.on_focus_request(), 3);
  EXPECT_EQ(child.on_focus_request(), 0);  // a control keeps this one
  EXPECT_THAT(up.commands, ElementsAre(u"Go"));
  Container alone(nullptr, kit.properties(), u"", kModeCode, nullptr);
  // Without a listener the chain ends in the container with 0.
  EXPECT_EQ(alone.on_command(u"Go"), 0);
}

using ContainerDeathTest = ContainerTest;

TEST_F(ContainerDeathTest, ADuplicateNameEndsTheProgram) {
  Form form(nullptr, kit.properties(), u"Main");
  // The skin has already made a control called Min. EXPECT_EXIT runs the constructor in a child
  // process, so the exit does not end the test run. The braces are escaped because the expected
  // text is a regular expression.
  EXPECT_EXIT(Recorder(form, u"Min", kModeCode), ::testing::ExitedWithCode(70),
              "control with id \\{Min\\} already exists in container");
}

}  // namespace
}  // namespace zazaviz
