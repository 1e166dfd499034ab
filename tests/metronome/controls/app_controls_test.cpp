// The application's selectors on a form of a small skin: the arrow button's press and repeat
// (on virtual time), the cyclic selector's index rule, buttons, keys, focus and reload, and the
// slider panel's steps.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "controls/stock_controls.h"
#include "metronome/controls/control_butt.h"
#include "metronome/controls/cyclic_combo.h"
#include "metronome/controls/panel_position.h"
#include "platform/core/clock.h"
#include "platform/ui/messages.h"
#include "platform/ui/shell.h"
#include "skin/form.h"
#include "skin/keys.h"
#include "tests/support/form_kit.h"

namespace {

using ::testing::ElementsAre;
using zazaviz::Control;
using zazaviz::Form;
using zazaviz::Point;

// The names here tie the skin to the code: Combo, Other and Volume must match the names the
// fixture gives its controls, and frmText is looked up by name in a test. TabOrder 1 makes Combo
// the first to get the focus. The text "from the skin" is a marker no item ever has, so a reload
// that let the template's text win would show up at once.
const char* const kSkin = R"(application "Viruvuror_1.0"
size 240 320
bitmap red
fontdesc "10 0 0 0 Tahoma"
form Main
  point Size 200 100
  integer StartPosition 1
  control Combo
    point Position 10 10
    point Size 60 20
    string FormTemplate "Tpl"
    integer TabOrder 1
  control Other
    point Position 10 40
    point Size 60 20
    string FormTemplate "Tpl"
    integer TabOrder 2
  control Volume
    point Position 10 70
    point Size 60 20
    string FormTemplate "VolTpl"
    integer TabOrder 3
form Tpl
  point Size 60 20
  control btnLeft
    point Position 0 0
    point Size 20 20
    picture Normal red 0 0 0 0 4 4 4 4 stretch
  control btnRight
    point Position 40 0
    point Size 20 20
    string AnchorX "MAX_SIDE"
    picture Normal red 0 0 0 0 4 4 4 4 stretch
  control frmText
    point Position 20 0
    point Size 20 20
    string AnchorX "BOTH_SIDE"
    string Text "from the skin"
    font Normal "10 0 0 0 Tahoma"
  control frmFocus
    point Position 0 0
    point Size 60 20
form VolTpl
  point Size 60 20
  control btnLeft
    point Position 0 0
    point Size 10 20
    picture Normal red 0 0 0 0 4 4 4 4 stretch
  control btnRight
    point Position 50 0
    point Size 10 20
    picture Normal red 0 0 0 0 4 4 4 4 stretch
  control pbPosition
    point Position 10 0
    point Size 40 20
    picture Background red 0 0 0 0 4 4 4 4 stretch
    picture Track red 0 0 0 0 4 4 4 4 stretch
  control frmFocus
    point Position 0 0
    point Size 60 20
)";

// Narrows each UTF-16 unit to one char, which is right for ASCII only; the control names it is
// used on are all ASCII.
std::string utf8(const std::u16string& s) {
  return std::string(s.begin(), s.end());
}

// A form that records what reaches it, with the virtual time in milliseconds.
class Owner : public Form {
 public:
  using Form::Form;
  // Stores the sender's name, so a test can tell a click passed on by a selector from one sent by
  // its inner button, and the virtual time, from which the repeat gaps are checked.
  int on_click(Control* sender, int) override {
    events.push_back("click " + utf8(sender->name));
    click_ms.push_back(platform::now_us() / 1000);
    return 0;
  }
  // The index is read during the call, so the recorded event proves that the new index is already
  // in place when the owner is told. The cast is unchecked: the sender must be a CyclicCombo.
  int on_selection_changed(Control* sender) override {
    events.push_back("selection " + utf8(sender->name) + " " +
                     std::to_string(static_cast<CyclicCombo*>(sender)->index));
    return 0;
  }
  int on_position_requested(Control* sender, double) override {
    events.push_back("request " + utf8(sender->name));
    return 0;
  }
  // Records hundredths rounded to a whole number, so 0.95 gives "95" even when the double lies
  // slightly below it.
  int on_value_changed(Control* sender) override {
    const double v = static_cast<zazaviz::ControlProgressBase*>(sender)->value;
    events.push_back("value " + utf8(sender->name) + " " + std::to_string(std::lround(v * 100)));
    return 0;
  }
  // Hands over the events and empties both records. A test that needs click_ms has to read it
  // before calling this.
  std::vector<std::string> take() {
    std::vector<std::string> out;
    out.swap(events);
    click_ms.clear();
    return out;
  }
  std::vector<std::string> events;
  std::vector<std::int64_t> click_ms;
};

// The result is used as a point on the form, so a nested button's position must already be in form
// coordinates and not relative to its selector.
Point centre(const Control& c) {
  return {c.position.x + c.size.width / 2, c.position.y + c.size.height / 2};
}

// The session and its skin, set up before the fixture's form is built.
struct Session {
  // The control kinds and the bitmap come first because the skin that is loaded last refers to
  // both.
  Session() {
    zazaviz::register_stock_controls();
    kit.write_bitmap("red", 4, 4, 0xFF0000);
    kit.load_skin(kSkin);
  }
  ~Session() { zazaviz::clear_control_kinds(); }
  form_kit::FormKit kit;
};

// Session is a base class so that it is built before the members below: the form reads the skin's
// properties in its constructor. Destruction runs the other way, so the controls and the form go
// before the kit they rely on.
class AppControls : public ::testing::Test, protected Session {
 protected:
  // Activation waits for the constructor body, when all three selectors exist, since it hands out
  // the first focus.
  AppControls() { kit.activate(form); }

  // `count` items "0", "1", ...
  void fill(CyclicCombo& c, int count) {
    // Each text is "#" and the last digit of i, so item 12 reads "#2" and longer lists repeat
    // their texts. Only the list changes here: the index and the shown text stay as they were
    // until set_index or refresh is called.
    c.items.clear();
    for (int i = 0; i < count; ++i)
      c.items.push_back(std::u16string(u"#") + char16_t(u'0' + i % 10));
  }

  // The form is declared first because each selector takes a reference to it when built and must
  // be destroyed before it.
  Owner form{nullptr, kit.properties(), u"Main"};
  CyclicCombo combo{form, u"Combo"};
  CyclicCombo other{form, u"Other"};
  PanelPosition volume{form, u"Volume"};
};

TEST_F(AppControls, ConstructionStartsEmptyWithUnfocusableButtonsAndAHiddenFocusFrame) {
  // -1 stands for no selection; an emptied list returns to it too.
  EXPECT_EQ(combo.index, -1);
  EXPECT_TRUE(combo.cyclic);
  EXPECT_FALSE(combo.left_button.auto_repeat);
  for (ControlButt* b :
       {&combo.left_button, &combo.right_button, &volume.left_button, &volume.right_button})
    EXPECT_FALSE(b->focusable);
  // The slider panel's buttons repeat from the start, while a combo's do not, so tests of a held
  // combo arrow switch auto_repeat on themselves.
  EXPECT_TRUE(volume.left_button.auto_repeat);
  EXPECT_TRUE(volume.right_button.auto_repeat);
  // The activation focused the first combo.
  EXPECT_EQ(form.focused, &combo);
  EXPECT_TRUE(combo.focus_frame.visible);
  EXPECT_FALSE(other.focus_frame.visible);
  EXPECT_FALSE(volume.focus_frame.visible);
  // The lookup by skin name must yield the combo's own member, not a second control made from the
  // template.
  EXPECT_EQ(combo.children->find_control(u"frmText"), &combo.text_frame);
}

TEST_F(AppControls, SetIndexWrapsOrClampsAndReportsOnlyChanges) {
  struct Case {
    int count;
    bool cyclic;
    int from;
    int to;
    int expected;
  };
  // A cyclic list takes the non-negative remainder: 17 - 16 = 1 and -17 + 24 = 7, where a plain %
  // would leave -1. INT32_MAX is one below a multiple of 8 and so gives 7. A clamped list stops at
  // 0 or at count - 1.
  for (const Case& c : {
           Case{211, false, 210, 211, 210},  // stays, right arrow stays disabled
           Case{8, true, 3, 8, 0},
           Case{8, true, 3, -1, 7},
           Case{8, true, 3, -8, 0},
           Case{8, true, 3, 17, 1},
           Case{8, true, 3, -17, 7},
           Case{8, true, 3, INT32_MIN, 0},  // 2^31 is a multiple of 8
           Case{8, true, 3, INT32_MAX, 7},
           Case{5, false, 0, -5, 0},
           Case{5, false, 2, 99, 4},
       }) {
    SCOPED_TRACE(std::to_string(c.count) + (c.cyclic ? " cyclic " : " clamped ") +
                 std::to_string(c.from) + " -> " + std::to_string(c.to));
    fill(combo, c.count);
    // Written straight to the field, so nothing is reapplied yet; the set_index that follows is
    // what brings the arrows in line with it.
    combo.cyclic = c.cyclic;
    combo.set_index(c.from);
    // Moving to the starting index may itself report a selection, so that event is dropped before
    // the step under test.
    form.take();
    combo.set_index(c.to);
    EXPECT_EQ(combo.index, c.expected);
    EXPECT_EQ(combo.text_frame.text, combo.items[static_cast<std::size_t>(c.expected)]);
    // Asking for 211 in a clamped list that stands at 210 ends where it began and must stay
    // silent.
    if (c.expected == c.from)
      EXPECT_THAT(form.take(), ElementsAre());
    else
      EXPECT_THAT(form.take(), ElementsAre("selection Combo " + std::to_string(c.expected)));
    const bool last = c.expected == c.count - 1;
    // A cyclic list keeps both arrows enabled. A clamped one loses the left arrow at index 0 and
    // the right one at the last item.
    EXPECT_EQ(combo.left_button.enabled, c.cyclic || c.expected >= 1);
    EXPECT_EQ(combo.right_button.enabled, c.cyclic || !last);
  }
}

TEST_F(AppControls, RefreshSelectsTheFirstItemOrTheLastWhenCyclicAndAnEmptiedListShowsNothing) {
  fill(combo, 3);
  combo.cyclic = false;
  // Refresh reapplies the current index, here still -1, to the new items: clamping turns it into
  // 0, while the cyclic list below wraps it to 3 - 1 = 2.
  combo.refresh();
  EXPECT_EQ(combo.index, 0);
  EXPECT_FALSE(combo.left_button.enabled);
  EXPECT_TRUE(combo.right_button.enabled);
  fill(other, 3);
  other.refresh();
  EXPECT_EQ(other.index, 2);  // -1 wraps
  EXPECT_THAT(form.take(), ElementsAre("selection Combo 0", "selection Other 2"));

  // Losing the items counts as a change from 0 to -1, so it is reported once, and both arrows go
  // dead since there is nothing to step to.
  combo.items.clear();
  combo.refresh();
  EXPECT_EQ(combo.index, -1);
  EXPECT_EQ(combo.text_frame.text, u"");
  EXPECT_FALSE(combo.left_button.enabled);
  EXPECT_FALSE(combo.right_button.enabled);
  EXPECT_THAT(form.take(), ElementsAre("selection Combo -1"));
  combo.refresh();  // already -1: nothing to report
  EXPECT_THAT(form.take(), ElementsAre());
}

TEST_F(AppControls, SetCyclicReappliesTheIndex) {
  fill(combo, 4);
  combo.set_index(3);
  // Index 3 is the last of four items, so clamping disables the right arrow and wrapping enables
  // it again, with the index itself unchanged.
  combo.set_cyclic(false);
  EXPECT_FALSE(combo.right_button.enabled);
  combo.set_cyclic(true);
  EXPECT_TRUE(combo.right_button.enabled);
  EXPECT_EQ(combo.index, 3);
}

TEST_F(AppControls, AnArrowFiresWhenPressedNotWhenReleasedAndPassesTheClickOnAsTheCombo) {
  fill(combo, 4);
  combo.set_index(0);
  form.take();
  // The step belongs to the press: the index moves first, which reports the selection, and then
  // the click goes on with the combo as its sender. The release adds nothing.
  kit.down(form, centre(combo.right_button));
  EXPECT_EQ(combo.index, 1);
  EXPECT_THAT(form.take(), ElementsAre("selection Combo 1", "click Combo"));
  kit.up(form, centre(combo.right_button));
  EXPECT_THAT(form.take(), ElementsAre());
  kit.tap(form, centre(combo.left_button));
  EXPECT_EQ(combo.index, 0);
  EXPECT_THAT(form.take(), ElementsAre("selection Combo 0", "click Combo"));
  // Without auto-repeat, holding does not repeat.
  kit.down(form, centre(combo.left_button));
  kit.advance_ms(3000);
  kit.up(form, centre(combo.left_button));
  // One step left from 0 wraps to 3; a repeat during the 3 s would have moved it further.
  EXPECT_EQ(combo.index, 3);
}

TEST_F(AppControls, HoldingTheRightArrowKeyStepsAtOnceAfter750MsThenFasterDownTo55Ms) {
  // A hundred items leave room for the whole hold, so the clamped end cannot disable the arrow and
  // cut the repeats short.
  fill(combo, 100);
  combo.cyclic = false;
  combo.refresh();
  combo.left_button.auto_repeat = combo.right_button.auto_repeat = true;
  form.set_focused_control(&combo);
  form.take();
  const std::int64_t start = platform::now_us() / 1000;
  kit.key_down(platform::key::kRight);
  kit.advance_ms(3000);
  // The list holds the press, the first repeat 750 ms later, and then gaps that shrink by 5 ms
  // each from 150 down to 55. The times run 0, 750, 900, 1045, 1185 and so on; the loop ends
  // before the first one past 3000, which leaves 25 entries with the last at 2965.
  std::vector<std::int64_t> expected{start, start + 750};
  for (int n = 0; expected.back() + 150 - 5 * std::min(n, 19) <= start + 3000; ++n)
    expected.push_back(expected.back() + 150 - 5 * std::min(n, 19));
  EXPECT_EQ(form.click_ms, expected);
  EXPECT_EQ(expected[2] - start, 900);
  EXPECT_EQ(expected[3] - start, 1045);
  EXPECT_EQ(expected[4] - start, 1185);
  // The index began at 0 and moves by one per click, so it equals the number of clicks, the press
  // included.
  EXPECT_EQ(combo.index, static_cast<int>(expected.size()));
  const int at_release = combo.index;
  kit.key_up(platform::key::kRight);
  // The count chooses the gap, so it has to return to 0 on release or the next hold would begin at
  // the fast rate.
  EXPECT_EQ(combo.right_button.repeat_count, 0);
  kit.advance_ms(1000);
  EXPECT_EQ(combo.index, at_release);

  // The gap stays at 55 ms from the twentieth repeat on.
  for (int n = 19; n < 40; ++n) EXPECT_DOUBLE_EQ(ControlButt::repeat_delay(n), 0.055);
}

TEST_F(AppControls, ARepeatLapsesWhenTheButtonIsDisabledAndADisabledButtonFiresNothing) {
  fill(combo, 3);
  combo.cyclic = false;
  combo.refresh();
  combo.right_button.auto_repeat = true;
  form.set_focused_control(&combo);
  form.take();
  kit.key_down(platform::key::kRight);  // 0 -> 1
  kit.advance_ms(800);                  // 1 -> 2: the right arrow is disabled now
  // The key is still down here, so only the disabled button can be what keeps the index at 2.
  kit.advance_ms(5000);
  EXPECT_EQ(combo.index, 2);
  // The press and one repeat. This is read before take(), which clears click_ms.
  EXPECT_EQ(form.click_ms.size(), 2u);
  kit.key_up(platform::key::kRight);
  form.take();
  kit.key_down(platform::key::kRight);  // disabled: no click, no repeat
  kit.advance_ms(2000);
  kit.key_up(platform::key::kRight);
  EXPECT_THAT(form.take(), ElementsAre());
}

TEST_F(AppControls, ArrowKeysAreHandledAndOtherKeysAreNot) {
  fill(combo, 5);
  combo.set_index(0);
  form.take();
  // The handlers are called directly, and their result says whether the key was used. Left steps
  // from 0 to 4 by wrapping; the key-up only clears the pressed state, so a single selection and
  // click are recorded.
  EXPECT_TRUE(combo.on_key_down(zazaviz::kKeyLeft));
  EXPECT_TRUE(combo.left_button.key_pressed);
  EXPECT_TRUE(combo.on_key_up(zazaviz::kKeyLeft));
  EXPECT_FALSE(combo.left_button.key_pressed);
  EXPECT_EQ(combo.index, 4);
  EXPECT_FALSE(combo.on_key_down(zazaviz::kKeyUp));
  EXPECT_FALSE(combo.on_key_up(zazaviz::kKeyEnter));
  EXPECT_FALSE(volume.on_key_down(zazaviz::kKeyDown));
  EXPECT_THAT(form.take(), ElementsAre("selection Combo 4", "click Combo"));
}

TEST_F(AppControls, TheFocusFrameFollowsTheFocusAndLosingItEndsARepeat) {
  fill(combo, 100);
  combo.set_index(0);
  combo.right_button.auto_repeat = true;
  form.set_focused_control(&combo);
  EXPECT_TRUE(combo.focus_frame.visible);
  kit.key_down(platform::key::kRight);
  EXPECT_EQ(combo.index, 1);
  // The focus moves while the key is still down and no key-up ever reaches the combo, so losing
  // the focus has to release the button. The 2 s wait would otherwise pass the 750 ms mark and
  // step again.
  form.set_focused_control(&other);
  EXPECT_FALSE(combo.focus_frame.visible);
  EXPECT_TRUE(other.focus_frame.visible);
  EXPECT_FALSE(combo.right_button.is_pressed());
  kit.advance_ms(2000);
  EXPECT_EQ(combo.index, 1);
  form.set_focused_control(&volume);
  EXPECT_TRUE(volume.focus_frame.visible);
  EXPECT_FALSE(other.focus_frame.visible);
}

// A pop-up menu opened during a hold takes the keyboard, and the key-up with it: the form's
// window losing the focus ends the hold, and the focus coming back shows the frame again.
TEST_F(AppControls, APopUpMenuTakingTheKeyboardDuringAHoldEndsTheRepeat) {
  struct Case {
    Control* control;
    std::uint32_t key;
  } cases[] = {{&combo, platform::key::kRight}, {&volume, platform::key::kLeft}};
  for (const Case& c : cases) {
    SCOPED_TRACE(utf8(c.control->name));
    fill(combo, 100);
    combo.set_index(0);
    combo.cyclic = false;
    combo.right_button.auto_repeat = true;
    // Starting at the top leaves the slider room to go down: the press gives 0.95 and the repeat
    // 0.90, so a value that then stands still is not just resting at its end.
    volume.position_bar.set_value(1.0);
    form.set_focused_control(c.control);
    kit.key_down(c.key);
    kit.advance_ms(800);  // the first repeat came
    const int index = combo.index;
    const double value = volume.position_bar.value;
    using platform::InputEvent;
    // The input is queued before the menu opens because the call below returns only once the menu
    // is closed. The menu takes the held key's release, and Escape dismisses it without a choice,
    // hence the result 0 and not the item's command 1.
    platform::push_input(InputEvent{InputEvent::Kind::kKeyUp, c.key, {}, false});
    platform::push_input(InputEvent{InputEvent::Kind::kKeyDown, platform::key::kEscape, {}, false});
    platform::push_input(InputEvent{InputEvent::Kind::kKeyUp, platform::key::kEscape, {}, false});
    platform::shell::MenuItem item;
    item.text = u"Exit";
    item.command = 1;
    EXPECT_EQ(platform::shell::track_popup_menu(form.window_handle(), {item}, {100, 100},
                                                platform::shell::MenuCorner::kTopLeft),
              0u);
    // Long enough for many more steps if either button were still repeating.
    kit.advance_ms(3000);
    EXPECT_EQ(combo.index, index);
    EXPECT_DOUBLE_EQ(volume.position_bar.value, value);
    EXPECT_FALSE(combo.right_button.is_pressed());
    EXPECT_FALSE(volume.left_button.is_pressed());
    // The form keeps its focused control while the window is without the keyboard, so the same
    // selector has the focus again afterwards.
    EXPECT_EQ(form.focused, c.control);
    EXPECT_TRUE(form.active);
    EXPECT_TRUE(form.is_focused(c.control));
  }
}

TEST_F(AppControls, AReloadKeepsTheShownText) {
  fill(combo, 4);
  combo.set_index(2);
  // The reload reads the template again, with its own text for frmText, so the combo must put the
  // selected item's text back.
  kit.load_skin(kSkin);  // every form reloads
  EXPECT_EQ(combo.text_frame.text, u"#2");
  EXPECT_EQ(combo.index, 2);
}

TEST_F(AppControls, TheSliderStepsBy5HundredthsAndStopsAtItsEnds) {
  volume.position_bar.set_value(0.98);
  form.take();
  // 0.98 + 0.05 passes the end and is held at 1.0, which still counts as a change. The next tap
  // starts at 1.0, changes nothing and reports nothing.
  kit.tap(form, centre(volume.right_button));
  EXPECT_DOUBLE_EQ(volume.position_bar.value, 1.0);
  EXPECT_THAT(form.take(), ElementsAre("value pbPosition 100"));  // the panel sends no click
  kit.tap(form, centre(volume.right_button));
  EXPECT_THAT(form.take(), ElementsAre());
  kit.tap(form, centre(volume.left_button));
  EXPECT_DOUBLE_EQ(volume.position_bar.value, 0.95);
  form.set_focused_control(&volume);
  kit.key(platform::key::kLeft);
  // Compared with a tolerance because repeated steps of 0.05 are not exact in binary.
  EXPECT_NEAR(volume.position_bar.value, 0.90, 1e-9);
  form.take();
  // Held, the left arrow repeats down to 0 and then sends nothing.
  kit.key_down(platform::key::kLeft);
  // From 0.90 the press gives 0.85 and 17 repeats reach 0, making 18 events. They take about 2.55
  // s, so the rest of the hold shows that the end stays silent.
  kit.advance_ms(5000);
  kit.key_up(platform::key::kLeft);
  EXPECT_DOUBLE_EQ(volume.position_bar.value, 0.0);
  EXPECT_EQ(form.take().size(), 18u);  // 0.85 ... 0.00
}

TEST_F(AppControls, APickOnTheBarMovesItWithoutPassingTheRequestOn) {
  // Called directly to choose the sender: the panel accepts a request from its own bar and ignores
  // one that comes from a button. Had it passed the request on, the form would have recorded a
  // "request" event.
  volume.on_position_requested(&volume.position_bar, 0.4);
  EXPECT_DOUBLE_EQ(volume.position_bar.value, 0.4);
  volume.on_position_requested(&volume.left_button, 0.9);  // not from the bar
  EXPECT_DOUBLE_EQ(volume.position_bar.value, 0.4);
  EXPECT_THAT(form.take(), ElementsAre("value pbPosition 40"));
  kit.tap(form, centre(volume.position_bar));
  // Only the direction is checked, as the exact value depends on how the bar maps a point to a
  // position.
  EXPECT_GT(volume.position_bar.value, 0.4);
  std::vector<std::string> events = form.take();
  ASSERT_EQ(events.size(), 1u);
  // rfind with position 0 is a starts-with test.
  EXPECT_EQ(events[0].rfind("value pbPosition", 0), 0u);
}

}  // namespace
