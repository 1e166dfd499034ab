/*
 * Drives message boxes, the URL opener, soft keys, command bars and pop-up menus through queued
 * input and posted messages, then checks the resulting log, shell records and window state. A
 * shown message box or an open pop-up menu runs its own message loop and returns only once
 * something ends it. The tests therefore queue the closing input or post a message before making
 * such a call, often from inside the owner's window procedure, which pump() enters. Those
 * procedures capture test locals by reference, so the window system has to be reset while the
 * locals still exist.
 */
#include "platform/ui/shell.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/host.h"
#include "platform/ui/window.h"
#include "tests/platform/ui/window_fixture.h"

namespace platform {
namespace {

using namespace window_testing;
using ::testing::ElementsAre;

TEST_F(WindowTest, ModalMessageBoxDisablesItsOwnerAndNests) {
  // kShow opens a real box that waits for an answer. Without it, as in the headless test further
  // down, the call is only recorded and returns at once.
  shell::set_message_box_mode(shell::MessageBoxMode::kShow);
  WindowHandle owner = make(kR);
  pump();
  std::vector<bool> owner_enabled_inside;
  int depth = 0;
  set_window_proc(
      owner,
      [&](WindowHandle h, std::uint32_t id, std::uint64_t wp, std::int64_t lp) -> std::int64_t {
        if (id == msg::kUser) {
          ++depth;
          // Confirm the box with Return once it shows; the inner one via a timer on the owner.
          push_input(keyev(InputEvent::Kind::kKeyDown, key::kReturn));
          // Blocks in the box's own loop until the box is confirmed, so the Return had to be
          // queued first; no statement after this one could supply it in time.
          shell::message_box(h, u"Title", u"Text");
          owner_enabled_inside.push_back(is_enabled(h));
          --depth;
        }
        return default_window_proc(h, id, wp, lp);
      });
  post_message(owner, msg::kUser);
  pump();
  EXPECT_EQ(depth, 0);
  EXPECT_TRUE(is_enabled(owner));
  EXPECT_EQ(foreground_window(), owner);
  // The record also proves that the handler ran, since a depth of 0 would look the same had the
  // message never arrived.
  ASSERT_EQ(shell::message_box_records().size(), 1u);
  EXPECT_EQ(find_window(shell::kMessageBoxClass), 0u);

  // Nested: the box's loop dispatches the owner's message, which opens a second box.
  bool inner_saw_outer = false;
  // Replaces the first procedure, so the rest of the test answers only to kUser + 1 and kUser + 2.
  set_window_proc(
      owner,
      [&](WindowHandle h, std::uint32_t id, std::uint64_t wp, std::int64_t lp) -> std::int64_t {
        if (id == msg::kUser + 1) {
          // Posted before the outer box opens, so it is already waiting when that box's loop
          // starts. Posted after the call, it would be handled with the outer box gone and nothing
          // would nest.
          post_message(h, msg::kUser + 2);
          shell::message_box(h, u"Outer", u"1");
          EXPECT_TRUE(is_enabled(h));
        } else if (id == msg::kUser + 2) {
          // Runs inside the outer box's loop, so that box can be found and the owner is already
          // disabled.
          inner_saw_outer = find_window(shell::kMessageBoxClass) != 0 && !is_enabled(h);
          push_input(keyev(InputEvent::Kind::kKeyDown, key::kReturn));
          shell::message_box(h, u"Inner", u"2");
          // Closing the inner box must leave the owner as it was found, not simply enable it, or
          // the user could reach the owner beneath the outer box.
          EXPECT_FALSE(is_enabled(h));  // still under the outer box
          // Confirms the outer box. It is queued only once the inner box has closed, so each
          // Return reaches the box it is meant for.
          push_input(keyev(InputEvent::Kind::kKeyDown, key::kReturn));
        }
        return default_window_proc(h, id, wp, lp);
      });
  post_message(owner, msg::kUser + 1);
  pump();
  EXPECT_TRUE(inner_saw_outer);
  EXPECT_TRUE(is_enabled(owner));
  // One record from the first half plus the outer and inner boxes; shown boxes are recorded too,
  // and the count runs on through the test.
  EXPECT_EQ(shell::message_box_records().size(), 3u);
  reset_window_system();  // before the procedures' captured locals go
}

TEST_F(WindowTest, MessageBoxWrapsLongTextAndItsSoftKeyConfirms) {
  shell::set_message_box_mode(shell::MessageBoxMode::kShow);
  WindowHandle owner = make(kR);
  pump();
  int heights[2] = {0, 0};
  int n = 0;
  set_window_proc(
      owner,
      [&](WindowHandle h, std::uint32_t id, std::uint64_t wp, std::int64_t lp) -> std::int64_t {
        if (id == msg::kUser) {
          // Reached from the box's loop, because kUser is posted just before message_box is
          // called; the box is therefore on screen and can be measured.
          WindowHandle box = find_window(shell::kMessageBoxClass);
          heights[n++] = window_rect(box).height();
          shell::SoftKeys keys;
          EXPECT_TRUE(shell::soft_keys(box, keys));
          EXPECT_EQ(keys.left, u"OK");
          // Presses the left soft key, labelled OK, in place of Return; this is what lets the
          // waiting message_box call return.
          push_input(keyev(InputEvent::Kind::kKeyDown, key::kSoft1));
        }
        return default_window_proc(h, id, wp, lp);
      });
  post_message(owner, msg::kUser);
  shell::message_box(owner, u"Short", u"One line.");
  post_message(owner, msg::kUser);
  shell::message_box(owner, u"Long",
                     u"A text far too long for one line of this small screen, so it goes on "
                     u"over several lines, every one of them inside the box.");
  ASSERT_EQ(n, 2);
  // The box grows in height to hold the wrapped lines, so the long text must give a taller box
  // than the single line.
  EXPECT_GT(heights[1], heights[0]);
  EXPECT_EQ(find_window(shell::kMessageBoxClass), 0u);
  reset_window_system();  // before the procedure's captured locals go
}

TEST_F(WindowTest, HeadlessMessageBoxIsRecordedAndReturns) {
  WindowHandle owner = make(kR);
  // No input is queued, so the call has to return by itself.
  shell::message_box(owner, u"Caption", u"Body");
  auto r = shell::message_box_records();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].owner, owner);
  EXPECT_EQ(r[0].caption, u"Caption");
  EXPECT_EQ(r[0].text, u"Body");
  EXPECT_TRUE(is_enabled(owner));
}

TEST_F(WindowTest, HeadlessUrlOpenerRecordsTheAddressAndStartsNothing) {
  // A program that cannot start: only a run that skips it succeeds.
  shell::set_url_opener("/nonexistent/opener");
  EXPECT_TRUE(shell::open_url(u"https://example.org/a b"));
  // An empty address and one starting with a dash are refused and leave no record. A program given
  // "--help" would commonly read it as an option instead of an address.
  EXPECT_FALSE(shell::open_url(u""));
  EXPECT_FALSE(shell::open_url(u"--help"));
  EXPECT_EQ(shell::opened_url_records(), std::vector<std::u16string>{u"https://example.org/a b"});
  shell::set_url_opener("");
  shell::reset_shell();
  EXPECT_TRUE(shell::opened_url_records().empty());
}

TEST_F(WindowTest, SoftKeysSendCommandsAndBarsSwallowTaps) {
  WindowHandle w = make(kR);
  pump();
  // The left key carries 18201 and is enabled; the right key carries 18200 and is disabled.
  shell::set_soft_keys(w, shell::SoftKeys{u"Play", u"Menu", 18201, 18200, true, false});
  log.clear();
  push_input(keyev(InputEvent::Kind::kKeyDown, key::kSoft1));
  push_input(keyev(InputEvent::Kind::kKeyUp, key::kSoft1));
  push_input(keyev(InputEvent::Kind::kKeyDown, key::kSoft2));    // disabled: nothing
  push_input(pointer(InputEvent::Kind::kPointerDown, 10, 310));  // left half of the bottom bar
  push_input(pointer(InputEvent::Kind::kPointerDown, 10, 5));    // top bar
  pump();
  // The match is exact and ordered: one command from the press of the left key and one from the
  // tap on its half of the bar. The key release, the disabled key and the top bar must add
  // nothing, not even a pointer message.
  EXPECT_THAT(log,
              ElementsAre(Logged{w, msg::kCommand, 18201, 0}, Logged{w, msg::kCommand, 18201, 0}));
}

TEST_F(WindowTest, BackKeyReportedAsHotKeyWhenAsked) {
  WindowHandle w = make(kR);
  pump();
  log.clear();
  push_input(keyev(InputEvent::Kind::kKeyDown, key::kBackspace));
  pump();
  // With reporting off, Back is an ordinary key that also produces a character.
  EXPECT_THAT(ids(w), ElementsAre(msg::kKeyDown, msg::kChar));
  shell::set_back_key_reporting(w, true);
  log.clear();
  push_input(keyev(InputEvent::Kind::kKeyDown, key::kBackspace));
  push_input(keyev(InputEvent::Kind::kKeyUp, key::kBackspace));
  pump();
  // The hot key replaces the key and character messages. The low bits of lparam hold the key code
  // and bit 16 marks a press, so the press carries the key code plus 65536 and the release the key
  // code alone.
  EXPECT_THAT(log, ElementsAre(Logged{w, msg::kHotKey, shell::kHotKeyBack,
                                      std::int64_t{key::kBackspace | (1 << 16)}},
                               Logged{w, msg::kHotKey, shell::kHotKeyBack, key::kBackspace}));
}

TEST_F(WindowTest, DoneButtonAndGoingBack) {
  WindowHandle w = make(kR);
  pump();
  shell::set_done_button(w, true);
  Rect done = shell::done_button_rect();
  ASSERT_FALSE(done.empty());
  log.clear();
  push_input(pointer(InputEvent::Kind::kPointerDown, done.left + 2, done.top + 2));
  pump();
  // The tap arrives as a command and not as a pointer message to the window.
  EXPECT_THAT(log, ElementsAre(Logged{w, msg::kCommand, shell::kCommandDone, 0}));
  log.clear();
  shell::go_back();
  EXPECT_EQ(shell::go_back_count(), 1);
  EXPECT_EQ(foreground_window(), 0u);
  // Nothing is pumped after go_back, so both messages must have been delivered during the call.
  EXPECT_THAT(ids(w), ElementsAre(msg::kActivate, msg::kKillFocus));
  push_input(pointer(InputEvent::Kind::kPointerDown, 20, 50));  // a tap brings it back
  pump();
  EXPECT_EQ(foreground_window(), w);
}

TEST_F(WindowTest, BarPopupsAreFilledByTheWindowThenChosen) {
  WindowHandle w = make(kR);
  pump();
  std::vector<std::int64_t> init_buttons;
  set_window_proc(
      w, [&](WindowHandle h, std::uint32_t id, std::uint64_t wp, std::int64_t lp) -> std::int64_t {
        log.push_back(Logged{h, id, 0, 0});
        // Only a command's wparam is kept; for kInitMenuPopup it is a pointer, which would be no
        // use in the log.
        if (id == msg::kCommand) log.back().wparam = wp;
        if (id == msg::kInitMenuPopup) {
          init_buttons.push_back(lp);
          // The window fills the menu in place through this pointer, while lparam tells which
          // button asked. Only 40001 gets items, so the menu of button 8 stays empty.
          auto* menu = reinterpret_cast<shell::PopupMenu*>(wp);
          if (lp == 40001) {
            menu->items.resize(2);
            menu->items[0].command = 100;
            menu->items[1].command = 101;
          }
        }
        return default_window_proc(h, id, wp, lp);
      });
  // Answers in place of an open menu by taking the last item, so the right key's menu yields 101.
  shell::set_menu_chooser(
      [](const std::vector<shell::MenuItem>& items) { return items.back().command; });
  shell::SoftKeys keys{u"New", u"Menu", 40000, 40001};
  keys.right_popup = true;
  shell::set_soft_keys(w, keys);
  log.clear();
  push_input(keyev(InputEvent::Kind::kKeyDown, key::kSoft2));
  push_input(keyev(InputEvent::Kind::kKeyDown, key::kSoft1));
  pump();
  EXPECT_THAT(init_buttons, ElementsAre(40001));
  std::vector<std::uint64_t> commands;
  for (const Logged& l : log) {
    if (l.id == msg::kCommand) commands.push_back(l.wparam);
  }
  // The right key gives the command chosen from its menu, not its own 40001; the plain left key
  // gives 40000 directly.
  EXPECT_THAT(commands, ElementsAre(101, 40000));  // in the order of the presses

  // A command bar: a plain button and a drop-down whose empty pop-up does not open.
  shell::clear_soft_keys(w);
  shell::set_command_bar(w,
                         {shell::BarButton{u"Play", 7}, shell::BarButton{u"Tools", 8, true, true}});
  std::vector<Rect> rects = shell::command_bar_rects(w);
  ASSERT_EQ(rects.size(), 2u);
  // The buttons may touch but not overlap: if the first has right 40, a second left of 40 passes
  // and 39 fails.
  EXPECT_GT(rects[1].left, rects[0].right - 1);
  log.clear();
  init_buttons.clear();
  push_input(pointer(InputEvent::Kind::kPointerDown, rects[0].left + 2, rects[0].top + 2));
  push_input(pointer(InputEvent::Kind::kPointerDown, rects[1].left + 2, rects[1].top + 2));
  pump();
  // The drop-down still asks the window for its items, and only then turns out to be empty.
  EXPECT_THAT(init_buttons, ElementsAre(8));
  commands.clear();
  for (const Logged& l : log) {
    if (l.id == msg::kCommand) commands.push_back(l.wparam);
  }
  // Only the plain button sends a command; the drop-down does not fall back to sending 8.
  EXPECT_THAT(commands, ElementsAre(7));
  reset_window_system();  // before the procedure's captured locals go
}

class PopupMenuTest : public WindowTest {
 protected:
  // Builds the rows One (11), Two (12, disabled), Sub (children A 21 and B 22) and Three (13). The
  // key sequences and tap positions in the tests depend on this order.
  std::vector<shell::MenuItem> items() {
    std::vector<shell::MenuItem> v(4);
    v[0].text = u"One";
    v[0].command = 11;
    v[1].text = u"Two";
    v[1].command = 12;
    v[1].enabled = false;
    v[2].text = u"Sub";
    v[2].children.resize(2);
    v[2].children[0].text = u"A";
    v[2].children[0].command = 21;
    v[2].children[1].text = u"B";
    v[2].children[1].command = 22;
    v[3].text = u"Three";
    v[3].command = 13;
    // Pushes "Three" down by the separator's height, which the tap test has to add.
    v[2].separator_after = true;
    return v;
  }
  // Opens the menu from the owner's procedure with `input` waiting, returns the choice.
  std::uint64_t run_menu(const std::vector<InputEvent>& input) {
    WindowHandle owner = make(kR);
    pump();
    // Neither a command in the menu nor the 0 of a cancelled menu, so 99 coming back means the
    // handler never ran.
    std::uint64_t chosen = 99;
    auto menu = items();
    set_window_proc(
        owner,
        [&](WindowHandle h, std::uint32_t id, std::uint64_t wp, std::int64_t lp) -> std::int64_t {
          if (id == msg::kUser) {
            // Queued ahead of the call because track_popup_menu does not return until the menu is
            // chosen from or cancelled.
            for (const InputEvent& e : input) push_input(e);
            chosen = shell::track_popup_menu(h, menu, Point{10, 100}, shell::MenuCorner::kTopLeft);
          }
          return default_window_proc(h, id, wp, lp);
        });
    post_message(owner, msg::kUser);
    log.clear();
    pump();
    EXPECT_EQ(foreground_window(), owner);
    EXPECT_TRUE(ids(owner).empty() || ids(owner).front() != msg::kActivate);
    EXPECT_EQ(find_window(shell::kPopupMenuClass), 0u);
    // A capture left behind would keep pointer input away from other windows after the menu has
    // gone.
    EXPECT_EQ(capture_window(), 0u);
    // The procedure refers to locals of this call, so it must go before they do. A test that runs
    // a second menu has to call SetUp() again first.
    reset_window_system();
    return chosen;
  }
};

TEST_F(PopupMenuTest, KeysSkipDisabledItemsAndOpenSubMenus) {
  using K = InputEvent::Kind;
  // The highlight starts on "One". Down skips "Two" and lands on "Sub", Return opens it at "A",
  // Down moves to "B", and Return chooses 22.
  EXPECT_EQ(run_menu({keyev(K::kKeyDown, key::kDown), keyev(K::kKeyDown, key::kReturn),
                      keyev(K::kKeyDown, key::kDown), keyev(K::kKeyDown, key::kReturn)}),
            22u);
}

TEST_F(PopupMenuTest, EscapeCancelsAndLeftClosesOneLevel) {
  using K = InputEvent::Kind;
  EXPECT_EQ(run_menu({keyev(K::kKeyDown, key::kEscape)}), 0u);
  SetUp();
  // Down to "Sub", open it, close it again, up past the disabled "Two" to "One".
  EXPECT_EQ(run_menu({keyev(K::kKeyDown, key::kDown), keyev(K::kKeyDown, key::kRight),
                      keyev(K::kKeyDown, key::kLeft), keyev(K::kKeyDown, key::kUp),
                      keyev(K::kKeyDown, key::kReturn)}),
            11u);
}

TEST_F(PopupMenuTest, TapsChooseAndAPressOutsideCancels) {
  using K = InputEvent::Kind;
  // Rows are 22 pixels from y = 102; a separator of 5 follows "Sub".
  EXPECT_EQ(run_menu({pointer(K::kPointerDown, 20, 100 + 2 + 3 * 22 + 5 + 5)}), 13u);
  // The next tap is at y = 129, inside the row of "Two", which spans 124 to 145.
  SetUp();
  // The disabled "Two" does nothing; Escape then cancels.
  EXPECT_EQ(
      run_menu({pointer(K::kPointerDown, 20, 100 + 2 + 22 + 5), keyev(K::kKeyDown, key::kEscape)}),
      0u);
  SetUp();
  // The rows and separator end at y = 102 + 4 * 22 + 5 = 195, so a press at 250 falls below the
  // menu.
  EXPECT_EQ(run_menu({pointer(K::kPointerDown, 200, 250)}), 0u);
  SetUp();
  // A tap on "Sub" opens its level, where the keys go on.
  EXPECT_EQ(run_menu({pointer(K::kPointerDown, 20, 100 + 2 + 2 * 22 + 5),
                      keyev(K::kKeyDown, key::kDown), keyev(K::kKeyDown, key::kReturn)}),
            22u);
}

// As on the device, a soft key pressed while a pop-up menu is open closes the menu and does
// nothing else: no command, no second menu.
TEST_F(PopupMenuTest, ASoftKeyWhileTheMenuIsOpenClosesIt) {
  using K = InputEvent::Kind;
  // Written out instead of using run_menu, because the owner needs soft keys before its menu
  // opens.
  WindowHandle owner = make(kR);
  shell::set_soft_keys(owner, shell::SoftKeys{u"Play", u"Menu", 31, 32});
  pump();
  std::uint64_t chosen = 99;
  std::vector<std::uint64_t> commands;
  auto menu = items();
  set_window_proc(
      owner,
      [&](WindowHandle h, std::uint32_t id, std::uint64_t wp, std::int64_t lp) -> std::int64_t {
        if (id == msg::kUser) {
          push_input(keyev(K::kKeyDown, key::kSoft2));
          push_input(keyev(K::kKeyUp, key::kSoft2));
          push_input(keyev(K::kKeyDown, key::kEscape));  // ends the menu should the key not
          chosen = shell::track_popup_menu(h, menu, Point{10, 100}, shell::MenuCorner::kTopLeft);
        }
        // Catches commands both while the menu's loop runs and afterwards in the outer pump, so a
        // late one would be seen too.
        if (id == msg::kCommand) commands.push_back(wp);
        return default_window_proc(h, id, wp, lp);
      });
  post_message(owner, msg::kUser);
  pump();
  EXPECT_EQ(chosen, 0u);
  EXPECT_TRUE(commands.empty());
  EXPECT_EQ(find_window(shell::kPopupMenuClass), 0u);
  reset_window_system();  // before the procedures' captured locals go
}

// The Back key of a window that asks for it as a hot key still closes a menu open over it.
TEST_F(PopupMenuTest, BackKeyClosesTheMenuOfAWindowThatReportsIt) {
  using K = InputEvent::Kind;
  WindowHandle owner = make(kR);
  // Without an open menu, this setting would turn the Back press into a kHotKey message for the
  // owner.
  shell::set_back_key_reporting(owner, true);
  pump();
  std::uint64_t chosen = 99;
  int hot_keys = 0;
  auto menu = items();
  set_window_proc(
      owner,
      [&](WindowHandle h, std::uint32_t id, std::uint64_t wp, std::int64_t lp) -> std::int64_t {
        if (id == msg::kUser) {
          push_input(keyev(K::kKeyDown, key::kBackspace));
          push_input(keyev(K::kKeyUp, key::kBackspace));
          push_input(keyev(K::kKeyDown, key::kEscape));  // ends the menu should Back not
          chosen = shell::track_popup_menu(h, menu, Point{10, 100}, shell::MenuCorner::kTopLeft);
        }
        if (id == msg::kHotKey && (lp >> 16 & 1)) ++hot_keys;  // a press; the release may follow
        return default_window_proc(h, id, wp, lp);
      });
  post_message(owner, msg::kUser);
  pump();
  EXPECT_EQ(chosen, 0u);
  // The menu uses up the press, so the owner must not also see it as a hot key and go back a
  // second time.
  EXPECT_EQ(hot_keys, 0);
  EXPECT_EQ(find_window(shell::kPopupMenuClass), 0u);
  reset_window_system();  // before the procedures' captured locals go
}

TEST_F(PopupMenuTest, AChooserStandsInForTheMenu) {
  shell::set_menu_chooser([](const std::vector<shell::MenuItem>& v) { return v[3].command; });
  // The chooser gets the top-level items and its answer is returned as the choice, here 13 from
  // "Three". No window is made and no input is queued, so even an owner of 0 will do.
  EXPECT_EQ(shell::track_popup_menu(0, items(), Point{}, shell::MenuCorner::kBottomLeft), 13u);
}

}  // namespace
}  // namespace platform
