/*
 * Drives real forms on a simulated pocket computer and checks their windows, placement, input,
 * modal runs, reloading and menu messages. Each fixture test loads one skin text, builds forms
 * from it and sends or posts window messages through the kit. It then reads the outcome from
 * Recorder events, window state or the log. Building a form creates and places its window, but
 * posted work such as painting waits for kit.pump() or for the loop inside do_modal(). A modal
 * test therefore has to queue whatever ends the run before it calls do_modal(), which returns only
 * when the loop ends.
 */
#include "skin/form.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/ui/window.h"
#include "skin/form_impl.h"
#include "skin/keys.h"
#include "tests/skin/form_fixture.h"
#include "tests/support/form_kit.h"

namespace zazaviz {
namespace {

using formtest::Recorder;
using formtest::RecordingForm;
using ::testing::ElementsAre;

// The forms differ mainly in start position, given for both axes at once or separately. With the
// screen of 240 x 320 the work area runs from y 26 to y 294, so it is 240 x 268; the rectangles
// expected below follow from that.
const char* const kSkin = R"(application "Viruvuror_1.0"
size 240 320
form Centered
  point Size 200 100
  integer StartPosition 1
  control Pad Test.Recorder
    point Position 10 10
    point Size 50 50
  control Second Test.Recorder
    point Position 100 10
    point Size 50 50
form KeepX
  point Size 200 100
  integer StartPositionX 6
  integer StartPositionY 1
form FullY
  point Size 200 100
  integer StartPositionX 4
  integer StartPositionY 3
form Placed
  point Size 100 50
  point Position 7 40
form Unsized
  integer StartPosition 1
form Inner
  point Size 100 40
  integer StartPosition 2
form Whole
  point Size 200 100
  integer StartPosition 3
  control Band Test.Recorder
    point Position 0 0
    point Size 200 100
    string AnchorX "BOTH_SIDE"
    string AnchorY "BOTH_SIDE"
form Kept
  point Size 200 100
  integer StartPosition 6
  control Band Test.Recorder
    point Position 0 0
    point Size 200 100
    string AnchorX "BOTH_SIDE"
    string AnchorY "BOTH_SIDE"
)";

bool contains(const std::u16string& text, const std::u16string& part) {
  return text.find(part) != std::u16string::npos;
}

class FormTest : public ::testing::Test {
 protected:
  void SetUp() override { kit.load_skin(kSkin); }
  // In screen coordinates, as left, top, right and bottom rather than as a size.
  static platform::Rect rect(Form& f) { return platform::window_rect(f.window_handle()); }

  form_kit::FormKit kit;
  formtest::RecorderKind kind;
};

// Letters run from 20 for A and digits from 46 for 0, so Q is 20 + 16 = 36 and 7 is 46 + 7 = 53.
// Device codes for letters are upper case, so 'a' has no mapping. An unmapped key gives 0, the
// same value as the first soft key, so 0 alone does not tell the two apart.
TEST(KeyCodeTest, DeviceKeysMapToTheFormLayersCodes) {
  namespace key = platform::key;
  const std::pair<std::uint32_t, int> cases[] = {
      {key::kTab, 18},  {'Q', 36},          {'7', 53},         {key::kF4, 57},
      {key::kSoft1, 0}, {key::kShift, 1},   {key::kAlt, 3},    {key::kUp, 6},
      {key::kDown, 7},  {key::kEscape, 8},  {key::kReturn, 9}, {key::kBackspace, 11},
      {key::kApps, 19}, {'A', 20},          {'Z', 45},         {'0', 46},
      {key::kF3, 56},   {key::kPageUp, 17}, {'a', 0},          {0x7F, 0},
  };
  for (auto [device, code] : cases) EXPECT_EQ(key_code(device), code) << "key " << device;
}

// A form without a parent is a plain window, and one with a parent is a popup owned by the
// parent's window. The list of forms grows in the order of construction.
TEST_F(FormTest, WindowIsAVisibleLoadingWindowOfTheApplicationClass) {
  Form form(nullptr, kit.properties(), u"Centered");
  const platform::WindowHandle w = form.window_handle();
  EXPECT_EQ(platform::window_text(w), u"Loading...");
  EXPECT_EQ(platform::class_name(w), u"ZazavizClass_");
  EXPECT_TRUE(platform::is_visible(w));
  EXPECT_FALSE(platform::window_style(w) & platform::kStylePopup);
  EXPECT_TRUE(platform::window_style(w) & platform::kStyleSystemMenu);
  EXPECT_THAT(all_forms(), ElementsAre(&form));

  Form inner(&form, kit.properties(), u"Inner");
  EXPECT_EQ(platform::window_owner(inner.window_handle()), w);
  EXPECT_TRUE(platform::window_style(inner.window_handle()) & platform::kStylePopup);
  EXPECT_THAT(all_forms(), ElementsAre(&form, &inner));
}

TEST_F(FormTest, StartPositionOneCentresInTheWorkArea) {
  Form form(nullptr, kit.properties(), u"Centered");
  EXPECT_EQ(form.start_position_x, 1);
  EXPECT_EQ(form.start_position_y, 1);
  // The free space is halved on both axes: (240 - 200) / 2 = 20, and 26 + (268 - 100) / 2 = 110.
  EXPECT_EQ(rect(form), (platform::Rect{20, 110, 220, 210}));
  kit.pump();
  EXPECT_EQ(form.size, (Size{200, 100}));
}

TEST_F(FormTest, StartPositionSixKeepsThePlace) {
  Form form(nullptr, kit.properties(), u"KeepX");
  // The 6 on one axis is enough: the vertical 1 does not centre the form, and the design size of
  // 200 x 100 is not applied either.
  EXPECT_EQ(rect(form), platform::work_area_rect());  // the default place and size
}

TEST_F(FormTest, StartPositionThreeTakesTheWholeWorkAreaHeightOrMore) {
  Form form(nullptr, kit.properties(), u"FullY");
  EXPECT_EQ(rect(form), (platform::Rect{0, 26, 200, 294}));
  class Tall : public Recorder {
   public:
    using Recorder::Recorder;
    // Asks for 300 rows more than the skin gives the control. Anchored to both sides, it makes the
    // form grow by the same amount: 100 + 300 = 400, more than the 268 of the work area, so the
    // window runs past its bottom.
    Size design_size() override { return {skin_size.width, skin_size.height + 300}; }
  };
  Tall tall(form, u"", kModeCode);
  tall.anchor_y = kAnchorBothSide;
  // The control was added after the form had been placed, so the placement has to be run again to
  // take it into account.
  form.place();
  EXPECT_EQ(rect(form), (platform::Rect{0, 26, 200, 26 + 400}));
}

// The window already has the rectangle these forms ask for, so no size message comes: the form
// still lays its controls out for the window.
TEST_F(FormTest, AFormPlacedOnItsWindowsOwnRectangleIsLaidOutForIt) {
  // One form asks for the whole work area, the other keeps the place it was created with; both end
  // on the rectangle the window already had.
  for (const char16_t* name : {u"Whole", u"Kept"}) {
    Form form(nullptr, kit.properties(), name);
    kit.pump();
    const platform::Rect wa = platform::work_area_rect();
    EXPECT_EQ(rect(form), wa);
    const Size whole{wa.right - wa.left, wa.bottom - wa.top};
    EXPECT_EQ(form.size, whole);
    Recorder* band = formtest::find(form, u"Band");
    ASSERT_NE(band, nullptr);
    band->fill = true;
    band->color = Color{255, 0, 0};
    // The first pump painted the band without a fill, so the window has to be made dirty again for
    // the colour to appear.
    form.invalidate_rect({}, form.size);
    kit.pump();
    EXPECT_EQ(band->size, whole);
    // The last pixel, (239, 267), lies far outside the band's design size of 200 x 100, so it is
    // red only if the anchors stretched the band.
    EXPECT_EQ(kit.pixel(form, whole.width - 1, whole.height - 1), 0x00FF0000u);
  }
}

TEST_F(FormTest, StartPositionZeroUsesThePositionProperty) {
  Form form(nullptr, kit.properties(), u"Placed");
  // The position counts from the screen's corner and not from the work area: the top is 40, not 26
  // + 40.
  EXPECT_EQ(rect(form), (platform::Rect{7, 40, 107, 90}));
}

TEST_F(FormTest, AFormWithoutDesignSizeIsNotPlaced) {
  Form form(nullptr, kit.properties(), u"Unsized");
  // Without a size there is nothing to centre, so the form keeps the default rectangle in spite of
  // its start position of 1.
  EXPECT_EQ(rect(form), platform::work_area_rect());
}

TEST_F(FormTest, StartPositionTwoCentresOnTheParentForm) {
  Form outer(nullptr, kit.properties(), u"Centered");
  kit.pump();
  Form inner(&outer, kit.properties(), u"Inner");
  // Parent at (20, 110), 200 x 100: (20 + 50, 110 + 30).
  EXPECT_EQ(rect(inner), (platform::Rect{70, 140, 170, 180}));
}

TEST_F(FormTest, ActivationFocusesTheFirstControlInTabOrder) {
  Form form(nullptr, kit.properties(), u"Centered");
  kit.pump();
  // Being visible is not being active: the form becomes active, and gives out the focus, only with
  // the activation message.
  EXPECT_FALSE(form.active);
  kit.activate(form);
  EXPECT_TRUE(form.active);
  EXPECT_EQ(form.focused, form.find_control(u"Second"));  // equal tab orders: z-order list first
}

// The text is offered first, and key-down follows only if the control did not take it. Key-up
// comes in both cases.
TEST_F(FormTest, AKeyOnAPocketComputerArrivesOnceAsTextThenAsKey) {
  Form form(nullptr, kit.properties(), u"Centered");
  kit.activate(form);
  auto* pad = formtest::find(form, u"Pad");
  form.set_focused_control(pad);
  pad->take();
  kit.key('Q');
  EXPECT_THAT(pad->take(), ElementsAre("text q", "key-down 36", "key-up 36"));
  pad->handles_text = true;
  kit.key('7');
  EXPECT_THAT(pad->take(), ElementsAre("text 7", "key-up 53"));
  // A key without a character arrives as its code alone; Tab moves the focus on.
  kit.key(platform::key::kTab);
  // The Recorder declines the key, so the form uses Tab to move the focus. The key-up is missing
  // from this list because Pad has lost the focus by then.
  EXPECT_THAT(pad->take(), ElementsAre("key-down 18", "focus-"));
  EXPECT_EQ(form.focused, form.find_control(u"Second"));
}

// The private message carries the key and its character together. With character 0 only the key is
// delivered. Otherwise the text goes first, and the key follows because Pad does not take the
// text: X is 20 + 23 = 43.
TEST_F(FormTest, PrivateKeyMessageWithACharacterFallsBackToTheKey) {
  Form form(nullptr, kit.properties(), u"Centered");
  kit.pump();
  auto* pad = formtest::find(form, u"Pad");
  form.set_focused_control(pad);
  pad->take();
  kit.send(form, kMessageKeyChar, platform::key::kReturn, 0);
  kit.send(form, kMessageKeyChar, 'X', 'x');
  EXPECT_THAT(pad->take(), ElementsAre("key-down 9", "text x", "key-down 43"));
  // Phones' key messages are not a pocket computer's.
  kit.send(form, platform::msg::kKeyDown, 'X');
  kit.send(form, platform::msg::kChar, 'x');
  EXPECT_THAT(pad->take(), ElementsAre());
}

// The stylus lifted, the control under it is left: nothing keeps a hover look.
TEST_F(FormTest, TapPressesAndReleasesTheControlUnderThePointer) {
  Form form(nullptr, kit.properties(), u"Centered");
  kit.activate(form);
  auto* pad = formtest::find(form, u"Pad");
  pad->take();
  kit.tap(form, {12, 14});
  // Points are in form coordinates: Pad starts at (10, 10) but reports 12,14 unchanged. The focus
  // arrives with the press because the activation had given it to Second.
  EXPECT_THAT(pad->take(), ElementsAre("enter", "focus+", "down 12,14 0", "up 12,14 0", "leave"));
  EXPECT_EQ(platform::capture_window(), 0u);
  // A double click arrives as a press with flag 1, and the release that follows repeats the flag.
  // There is no second focus event, since Pad still has the focus.
  kit.send(form, platform::msg::kPointerDoubleClick, 0, platform::pack_point(13, 14));
  kit.send(form, platform::msg::kPointerUp, 0, platform::pack_point(13, 15));
  EXPECT_THAT(pad->take(), ElementsAre("enter", "down 13,14 1", "up 13,15 1", "leave"));
}

TEST_F(FormTest, HoldGestureGivesAContextPressAndReleaseOnly) {
  Form form(nullptr, kit.properties(), u"Centered");
  kit.activate(form);
  auto* pad = formtest::find(form, u"Pad");
  // Set before the press, because the form has to decide at that moment whether to wait for a
  // hold.
  pad->hold_gesture = true;
  pad->take();
  kit.hold(form, {20, 20});
  // No plain down or up is in the list: the hold replaces the press instead of adding to it.
  EXPECT_THAT(pad->take(), ElementsAre("enter", "focus+", "context-down 20,20 0",
                                       "context-up 20,20 0", "leave"));
  // A tap where the gesture is wanted still presses: the release ends the recognition.
  kit.advance_ms(1000);  // no double tap
  kit.tap(form, {21, 20});
  EXPECT_THAT(pad->take(), ElementsAre("enter", "down 21,20 0", "up 21,20 0", "leave"));
}

TEST_F(FormTest, LosingTheCaptureReleasesAtTheLastReleasePoint) {
  Form form(nullptr, kit.properties(), u"Centered");
  kit.pump();
  auto* pad = formtest::find(form, u"Pad");
  // The press makes the form's window capture the pointer, so a release outside it would still
  // arrive.
  kit.down(form, {20, 20});
  EXPECT_EQ(platform::capture_window(), form.window_handle());
  pad->take();
  kit.send(form, platform::msg::kCaptureLost);
  // No release has happened in this form yet, so the last release point still has its starting
  // value of -1,-1. The control gets its up and its leave, which ends the press.
  EXPECT_THAT(pad->take(), ElementsAre("up -1,-1 0", "leave"));
  EXPECT_TRUE(contains(kit.log(), u"WM_CAPTURECHANGED\n"));
  kit.up(form, {20, 20});  // nothing pressed any more
  EXPECT_THAT(pad->take(), ElementsAre());
}

TEST_F(FormTest, RotationReachesTheFormAsACommandAndPlacesItAgain) {
  RecordingForm form(nullptr, kit.properties(), u"Centered");
  kit.pump();
  kit.rotate();
  // RecordingForm does not hand the command to the base class, so the new placement checked below
  // does not depend on that handler.
  EXPECT_THAT(form.commands, ElementsAre("#ScreenResolution#"));
  platform::Rect wa = platform::work_area_rect();
  // Makes sure the screen really turned before the new place is computed from it; the left edge is
  // then (320 - 200) / 2 = 60.
  ASSERT_EQ(wa.width(), 320);
  EXPECT_EQ(rect(form), (platform::Rect{60, wa.top + (wa.height() - 100) / 2, 260,
                                        wa.top + (wa.height() - 100) / 2 + 100}));
}

TEST_F(FormTest, SettingsChangesAndThePrivateSettingsMessage) {
  RecordingForm form(nullptr, kit.properties(), u"Centered");
  kit.pump();
  kit.send(form, kMessageSettingChange, platform::kSettingReset);
  kit.send(form, platform::msg::kSettingChange, platform::kSettingInputPanel);
  kit.send(form, kMessageSettingChange, 0x1234);
  // Three messages lead to a single command, so a settings message by itself is not enough: its
  // code decides.
  EXPECT_THAT(form.commands, ElementsAre("#ScreenResolution#"));
}

// Texts from another instance are only stored while the message is handled, and reach the form
// once the queue is pumped.
TEST_F(FormTest, InstanceTextsAreHandledLastFirst) {
  RecordingForm form(nullptr, kit.properties(), u"Centered");
  kit.pump();
  const std::u16string a = u"first", b = u"second";
  // The length is in bytes, so the count of UTF-16 units is doubled.
  platform::send_copy_data(form.window_handle(), 0, 0, a.data(), a.size() * 2);
  platform::send_copy_data(form.window_handle(), 0, 0, b.data(), b.size() * 2);
  platform::send_copy_data(form.window_handle(), 0, 1, b.data(), b.size() * 2);  // other kind
  // The text sent with kind 1 was not stored, although its content is the same as the second
  // one's.
  EXPECT_EQ(form.impl()->instance_texts.size(), 2u);
  kit.pump();
  EXPECT_THAT(form.instance_texts, ElementsAre("second", "first"));
}

TEST_F(FormTest, EraseBackgroundAnswersOne) {
  Form form(nullptr, kit.properties(), u"Centered");
  // By the Win32 convention a nonzero answer says that the background is dealt with, so the system
  // does not erase it before the paint.
  EXPECT_EQ(kit.send(form, platform::msg::kEraseBackground), 1);
}

TEST_F(FormTest, CloseHidesTheWindowAndEndsTheModalRun) {
  Form form(nullptr, kit.properties(), u"Centered");
  kit.pump();
  // Queued before the run, because do_modal() returns only when its loop ends; the loop finds the
  // message waiting.
  platform::post_message(form.window_handle(), platform::msg::kClose);
  form.do_modal();
  EXPECT_FALSE(platform::is_visible(form.window_handle()));
  EXPECT_FALSE(form.running);
  EXPECT_FALSE(form.active);
  EXPECT_EQ(current_modal_form(), nullptr);
  const std::u16string log = kit.log();
  EXPECT_TRUE(contains(log, u" Form::do_modal: 1\n"));
  EXPECT_TRUE(contains(log, u" Form::do_modal: 2\n"));
  EXPECT_TRUE(contains(log, u" Form::do_modal: 3\n"));
  EXPECT_TRUE(contains(log, u" WM_CLOSE received\n"));
  // The modal run is already over here; the call is made for its log line alone.
  form.close();
  EXPECT_TRUE(contains(kit.log(), u"Form WM_CLOSE sent\n"));
}

// Runs `outer` modally; the opener's timer fires once its loop runs.
void run_with_opener(Form& outer, Recorder& opener) {
  // Starting the timer gives the control its timer_id, which the message below needs. Posting that
  // message makes the timer fire as soon as the loop runs, without waiting for the 10 ms.
  opener.start_timer(10);
  platform::post_message(outer.window_handle(), platform::msg::kTimer, opener.timer_id);
  outer.do_modal();
}

// The opener starts an inner form from within the outer form's loop. The inner form notes the
// state of the other windows while it is modal, and the opener copies the findings out before the
// inner form is destroyed. Only then is the outer form told to close, so that the check after the
// nested run sees the outer form as the modal one.
TEST_F(FormTest, NestedModalFormsDisableTheOthersAndRestoreTheOuterForm) {
  struct Inner : Form {
    using Form::Form;
    // Called while the inner form handles its close message, so the modal state is still in force
    // and can be observed from inside.
    bool can_close() override {
      seen_modal = current_modal_form();
      outer_enabled = platform::is_enabled(parent->window_handle());
      bystander_enabled = platform::is_enabled(bystander);
      return true;
    }
    Form* seen_modal = nullptr;
    // Both start as true, so the test fails if can_close() is not reached.
    bool outer_enabled = true, bystander_enabled = true;
    platform::WindowHandle bystander = 0;
  };
  struct Opener : Recorder {
    using Recorder::Recorder;
    void on_timer() override {
      // Stopped first, since the nested loop also delivers timer messages and would otherwise open
      // another form.
      stop_timer();
      Inner inner(container->window, *container->properties, u"Inner");
      inner.bystander = bystander->window_handle();
      // Queued ahead of the nested run, which would not return without it.
      platform::post_message(inner.window_handle(), platform::msg::kClose);
      inner.do_modal();
      seen_modal = inner.seen_modal == &inner;
      outer_disabled = !inner.outer_enabled;
      bystander_disabled = !inner.bystander_enabled;
      // Read after the inner run, when the outer form must be the current one again.
      after = current_modal_form();
      platform::post_message(container->window->window_handle(), platform::msg::kClose);
    }
    Form* bystander = nullptr;
    bool seen_modal = false, outer_disabled = false, bystander_disabled = false;
    Form* after = nullptr;
  };
  Form outer(nullptr, kit.properties(), u"Centered");
  Form other(nullptr, kit.properties(), u"Placed");
  kit.pump();
  Opener opener(outer, u"", kModeCode);
  opener.bystander = &other;
  run_with_opener(outer, opener);
  EXPECT_TRUE(opener.seen_modal);
  EXPECT_TRUE(opener.outer_disabled);
  EXPECT_TRUE(opener.bystander_disabled);
  EXPECT_EQ(opener.after, &outer);
  EXPECT_EQ(current_modal_form(), nullptr);
  // Read after both runs: the windows disabled for the modal forms have to be usable again,
  // including the one that took no part.
  EXPECT_TRUE(platform::is_enabled(outer.window_handle()));
  EXPECT_TRUE(platform::is_enabled(other.window_handle()));
}

// A single quit message is posted, and the inner loop is the one that takes it. The outer loop has
// to learn of it too, or this test would not come to an end.
TEST_F(FormTest, AQuitEndsEveryNestedRun) {
  struct Opener : Recorder {
    using Recorder::Recorder;
    void on_timer() override {
      stop_timer();
      Form inner(container->window, *container->properties, u"Inner");
      platform::post_quit_message(3);
      inner.do_modal();
      // Set only if the nested do_modal() returned to its caller.
      inner_ended = true;
    }
    bool inner_ended = false;
  };
  Form outer(nullptr, kit.properties(), u"Centered");
  kit.pump();
  Opener opener(outer, u"", kModeCode);
  run_with_opener(outer, opener);
  EXPECT_TRUE(opener.inner_ended);
}

// The outer form closed while the inner one runs: the inner loop takes the outer's end message,
// and the outer loop still ends once the inner one has (the quit posted after it stays unread).
TEST_F(FormTest, ClosingTheOuterFormDuringANestedRunEndsTheOuterRun) {
  struct Opener : Recorder {
    using Recorder::Recorder;
    void on_timer() override {
      stop_timer();
      Form inner(container->window, *container->properties, u"Inner");
      // Posted first, so the inner loop is still running when it handles the outer form's close.
      platform::post_message(container->window->window_handle(), platform::msg::kClose);
      platform::post_message(inner.window_handle(), platform::msg::kClose);
      inner.do_modal();
      // A safeguard for the test itself: an outer loop that missed its end would take this quit
      // and return instead of hanging.
      platform::post_quit_message(5);  // only reached by a loop that failed to end
    }
  };
  Form outer(nullptr, kit.properties(), u"Centered");
  kit.pump();
  Opener opener(outer, u"", kModeCode);
  run_with_opener(outer, opener);
  EXPECT_FALSE(outer.running);
  platform::Message m;
  // The quit is still in the queue, which proves that the outer loop ended without reading it.
  // Taking it out also keeps it from later loops.
  ASSERT_TRUE(platform::peek_message(m, true));
  EXPECT_EQ(m.id, platform::msg::kQuit);
}

TEST_F(FormTest, BringToFrontFindsTheOwnedWindowOfADisabledForm) {
  Form outer(nullptr, kit.properties(), u"Centered");
  Form inner(&outer, kit.properties(), u"Inner");
  // Made last and without an owner, so picking just the newest window would give the wrong result.
  Form other(nullptr, kit.properties(), u"Placed");
  kit.pump();
  // Stands for the state of a form whose child runs modally: a disabled window cannot take input,
  // so the window it owns is brought forward instead.
  platform::enable_window(outer.window_handle(), false);
  outer.bring_to_front();
  EXPECT_EQ(platform::foreground_window(), inner.window_handle());
  platform::enable_window(outer.window_handle(), true);
  outer.bring_to_front();
  EXPECT_EQ(platform::foreground_window(), outer.window_handle());
}

TEST_F(FormTest, ReloadReadsTheFormAgainAndKeepsCodeControls) {
  Form form(nullptr, kit.properties(), u"Centered");
  Recorder mine(form, u"Mine", kModeCode);
  kit.pump();
  // Loading a skin makes the open form read its properties again, with no call on the form.
  // CenteredBig also begins with the form's name, fits, and is wider than Centered, 220 against
  // 200, so the choice now falls on it.
  kit.load_skin(std::string(kSkin) +
                "form CenteredBig\n  point Size 220 120\n  integer StartPosition 1\n");
  EXPECT_EQ(form.design_size, (Size{220, 120}));
  EXPECT_EQ(form.find_control(u"Mine"), &mine);
  EXPECT_EQ(form.find_control(u"Pad"), nullptr);  // the chosen variant lists no controls
  // The form is centred again with its new size: (240 - 220) / 2 = 10, and 26 + (268 - 120) / 2 =
  // 100.
  EXPECT_EQ(rect(form), (platform::Rect{10, 100, 230, 220}));
}

TEST_F(FormTest, MenuMessagesGoToTheMenuManager) {
  struct Recording : MenuManagerImpl {
    // The form gets the manager from the factory, so the test cannot reach the object itself; the
    // log is kept by reference for that reason.
    explicit Recording(std::vector<std::string>& l) : log(l) {}
    void on_command(Form&, std::uint64_t id) override {
      log.push_back("command " + std::to_string(id));
    }
    void on_init_popup(Form&, platform::shell::PopupMenu* p, std::uint64_t id) override {
      log.push_back(std::string("popup ") + (p ? "menu " : "none ") + std::to_string(id));
    }
    void on_hotkey(Form&, std::uint64_t w, std::int64_t l) override {
      log.push_back("hotkey " + std::to_string(w) + " " + std::to_string(l));
    }
    void invalidate() override { log.push_back("invalidate"); }
    void update(Form&) override { log.push_back("update"); }
    void set_visible(Form&, bool v) override { log.push_back(v ? "visible" : "hidden"); }
    std::vector<std::string>& log;
  };
  std::vector<std::string> log;
  // Set before the form is built, and reset after the inner block has destroyed the form, so the
  // manager does not outlive the log it writes to.
  set_menu_manager_factory([&log] { return std::make_unique<Recording>(log); });
  {
    Form form(nullptr, kit.properties(), u"Centered");
    kit.pump();
    EXPECT_THAT(log, ElementsAre("invalidate"));  // the form properties were read
    log.clear();
    platform::shell::PopupMenu popup;
    kit.send(form, platform::msg::kCommand, 101);
    // The popup travels as an address inside the message value, and the manager gets it back as a
    // typed pointer.
    kit.send(form, platform::msg::kInitMenuPopup, reinterpret_cast<std::uint64_t>(&popup), 100);
    kit.send(form, platform::msg::kHotKey, 1, 0x10008);
    kit.send(form, platform::msg::kActivate, 1);
    // The hotkey's second value is logged in decimal: 0x10008 is 65544. Activating the window is
    // what makes the menu visible.
    EXPECT_THAT(log, ElementsAre("command 101", "popup menu 100", "hotkey 1 65544", "visible"));
    log.clear();
    // With a main menu, every message that is not consumed, and every paint, updates the bar.
    Recorder menu(form, u"", kModeCode);
    form.register_menu_main(&menu);
    kit.send(form, platform::msg::kTimer, 12345);
    kit.send(form, platform::msg::kEraseBackground);  // consumed
    form.invalidate_rect({0, 0}, {1, 1});
    kit.pump();
    // One update comes from the timer message, although no control owns that timer, and one from
    // the paint.
    EXPECT_THAT(log, ElementsAre("update", "update"));
    // The menu control is declared after the form and is destroyed first, so the form has to let
    // go of it here.
    form.unregister_menu_main(&menu);
  }
  set_menu_manager_factory(nullptr);
}

using FormDeathTest = FormTest;

// The dying calls run in a child process, so the exit with code 70 leaves this form as it was,
// with the first menu still registered. That is why the last unregistering succeeds. GoogleTest
// runs suites whose name ends in DeathTest before the others.
TEST_F(FormDeathTest, MainMenuRegistrationErrors) {
  Form form(nullptr, kit.properties(), u"Centered");
  Recorder a(form, u"", kModeCode), b(form, u"", kModeCode);
  form.register_menu_main(&a);
  EXPECT_EXIT(form.register_menu_main(&b), ::testing::ExitedWithCode(70),
              "Menu main is already exists");
  EXPECT_EXIT(form.unregister_menu_main(&b), ::testing::ExitedWithCode(70), "Menus do not match");
  form.unregister_menu_main(&a);
  EXPECT_EQ(form.menu_main, nullptr);
}

}  // namespace
}  // namespace zazaviz
