#include "platform/ui/window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/clock.h"
#include "platform/ui/device.h"
#include "platform/ui/host.h"
#include "platform/ui/shell.h"

namespace platform {
namespace {

using ::testing::ElementsAre;

struct Logged {
  WindowHandle window;
  std::uint32_t id;
  std::uint64_t wparam;
  std::int64_t lparam;
  friend bool operator==(const Logged&, const Logged&) = default;
};

// Windows whose procedure records every message, on a virtual clock so nothing waits.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vclock::enable(0);
    set_device_profile(DeviceProfile{});
    WindowClass c;
    c.name = u"Test";
    c.style = kClassDoubleClicks;
    c.proc = [this](WindowHandle w, std::uint32_t id, std::uint64_t wp,
                    std::int64_t lp) -> std::int64_t {
      log.push_back(Logged{w, id, wp, lp});
      if (id == msg::kPaint) {
        PaintInfo info;
        if (begin_paint(w, info)) {
          painted.push_back(info.area);
          for (int y = info.area.top; y < info.area.bottom; ++y) {
            for (int x = info.area.left; x < info.area.right; ++x)
              info.surface->set_pixel(x, y, color);
          }
          end_paint(w, info);
        }
        return 0;
      }
      return default_window_proc(w, id, wp, lp);
    };
    ASSERT_TRUE(register_class(c));
  }
  void TearDown() override {
    reset_window_system();
    Message m;
    while (peek_message(m, true)) {
    }
    vclock::disable();
  }

  WindowHandle make(Rect r, WindowHandle owner = 0, std::uint32_t style = kStyleVisible,
                    std::u16string title = u"w") {
    CreateParams p;
    p.class_name = u"Test";
    p.title = std::move(title);
    p.style = style;
    p.rect = r;
    p.owner = owner;
    return create_window(p);
  }

  // Delivers everything that is waiting, as a program's loop would.
  int pump() {
    int n = 0;
    Message m;
    while (peek_message(m, true)) {
      if (m.id == msg::kQuit) break;
      translate_message(m);
      dispatch_message(m);
      ++n;
    }
    return n;
  }

  std::vector<std::uint32_t> ids(WindowHandle w) {
    std::vector<std::uint32_t> out;
    for (const Logged& l : log) {
      if (l.window == w) out.push_back(l.id);
    }
    return out;
  }

  std::vector<Logged> log;
  std::vector<Rect> painted;
  std::uint32_t color = 0x112233;
};

InputEvent keyev(InputEvent::Kind kind, std::uint32_t k) {
  InputEvent e;
  e.kind = kind;
  e.key = k;
  return e;
}
InputEvent pointer(InputEvent::Kind kind, int x, int y) {
  InputEvent e;
  e.kind = kind;
  e.point = Point{x, y};
  return e;
}

const Rect kR = Rect::from_size(0, 26, 240, 268);

TEST_F(WindowTest, CreationMessagesActivationAndFocusInOrder) {
  WindowHandle w = make(kR);
  ASSERT_NE(w, 0u);
  EXPECT_THAT(ids(w),
              ElementsAre(msg::kCreate, msg::kSize, msg::kShow, msg::kActivate, msg::kSetFocus));
  EXPECT_EQ(foreground_window(), w);
  EXPECT_EQ(focus_window(), w);
  EXPECT_EQ(window_rect(w), kR);
  EXPECT_EQ(client_size(w), (Size{240, 268}));
}

TEST_F(WindowTest, UnknownClassAndRefusedCreateGiveNoWindow) {
  CreateParams p;
  p.class_name = u"Nope";
  EXPECT_EQ(create_window(p), 0u);
  register_class(WindowClass{
      u"Refuses", [](WindowHandle, std::uint32_t id, std::uint64_t, std::int64_t) -> std::int64_t {
        return id == msg::kCreate ? -1 : 0;
      }});
  p.class_name = u"Refuses";
  EXPECT_EQ(create_window(p), 0u);
  EXPECT_TRUE(top_level_windows().empty());
}

TEST_F(WindowTest, DefaultPositionIsTheWorkArea) {
  CreateParams p;
  p.class_name = u"Test";
  WindowHandle w = create_window(p);
  EXPECT_EQ(window_rect(w), work_area_rect());
  EXPECT_FALSE(is_visible(w));
}

TEST_F(WindowTest, PostedMessagesComeInOrderBeforeOnePaintForTheUnion) {
  WindowHandle w = make(kR);
  pump();
  log.clear();
  painted.clear();
  Rect a = Rect::from_size(1, 1, 2, 2), b = Rect::from_size(10, 5, 3, 3);
  invalidate_rect(w, &a);
  post_message(w, msg::kUser + 1, 1);
  invalidate_rect(w, &b);
  post_message(w, msg::kUser + 2, 2);
  EXPECT_EQ(update_rect(w), (Rect{1, 1, 13, 8}));
  pump();
  EXPECT_THAT(ids(w), ElementsAre(msg::kUser + 1, msg::kUser + 2, msg::kPaint));
  EXPECT_THAT(painted, ElementsAre(Rect{1, 1, 13, 8}));
  EXPECT_TRUE(update_rect(w).empty());
  // Nothing invalid: no paint.
  log.clear();
  EXPECT_EQ(pump(), 0);
}

TEST_F(WindowTest, PaintIsNotGeneratedWhileMessagesArePosted) {
  WindowHandle w = make(kR);
  pump();
  log.clear();
  invalidate_rect(w);
  post_message(w, msg::kUser);
  Message m;
  ASSERT_TRUE(peek_message(m, true));
  EXPECT_EQ(m.id, msg::kUser);
  ASSERT_TRUE(peek_message(m, true));
  EXPECT_EQ(m.id, msg::kPaint);
}

TEST_F(WindowTest, ProcedureThatDoesNotPaintStillValidates) {
  register_class(WindowClass{
      u"Lazy",
      [](WindowHandle, std::uint32_t, std::uint64_t, std::int64_t) -> std::int64_t { return 0; }});
  CreateParams p;
  p.class_name = u"Lazy";
  p.style = kStyleVisible;
  WindowHandle w = create_window(p);
  ASSERT_NE(w, 0u);
  EXPECT_EQ(pump(), 1);  // one paint, then quiet
  EXPECT_TRUE(update_rect(w).empty());
}

TEST_F(WindowTest, PaintingGoesToTheBackingBitmapAndTheScreenIsComposedInZOrder) {
  WindowHandle back = make(Rect::from_size(0, 26, 100, 100));
  pump();
  color = 0x00FF00;
  WindowHandle front = make(Rect::from_size(50, 76, 100, 100));
  pump();
  EXPECT_EQ(window_surface(back)->pixel(60, 60), 0x112233u);
  Bitmap screen;
  compose_screen(screen);
  ASSERT_EQ(screen.width(), 240);
  EXPECT_EQ(screen.pixel(10, 40), 0x112233u);    // back only
  EXPECT_EQ(screen.pixel(60, 90), 0x00FF00u);    // overlap: front wins
  EXPECT_EQ(screen.pixel(200, 200), 0x202020u);  // desktop
  EXPECT_NE(screen.pixel(5, 5), 0x202020u);      // the top bar
  set_foreground_window(back);
  compose_screen(screen);
  EXPECT_EQ(screen.pixel(60, 90), 0x112233u);
  (void)front;
}

TEST_F(WindowTest, TimersOneShotRepeatingCoalescedAndKilled) {
  WindowHandle w = make(kR);
  pump();
  log.clear();
  set_timer(w, 7, 100);
  set_timer(w, 8, 250);
  std::vector<std::pair<std::uint32_t, std::uint64_t>> fired;  // (tick, id)
  for (std::int64_t t = 0; t <= 1000000; t += 50000) {
    vclock::advance_to(t);
    Message m;
    while (peek_message(m, true)) {
      if (m.id == msg::kTimer) {
        fired.emplace_back(tick_count(), m.wparam);
        if (m.wparam == 8) kill_timer(w, 8);  // one-shot
      }
      dispatch_message(m);
    }
  }
  // Timer 8 (due at 250) comes once; timer 7 every 100 ms.
  EXPECT_EQ(fired.size(), 11u);
  EXPECT_EQ(std::count(fired.begin(), fired.end(), std::make_pair(250u, std::uint64_t{8})), 1);
  EXPECT_EQ(std::count_if(fired.begin(), fired.end(), [](auto& f) { return f.second == 7; }), 10);

  // Late by ten intervals: one message, then the next interval from now.
  fired.clear();
  vclock::advance_to(2000000);
  Message m;
  int n = 0;
  while (peek_message(m, true)) n += m.id == msg::kTimer;
  EXPECT_EQ(n, 1);
  EXPECT_EQ(vclock::next_due_us(), 2100000);
  EXPECT_TRUE(kill_timer(w, 7));
  EXPECT_FALSE(kill_timer(w, 7));
  EXPECT_EQ(vclock::next_due_us(), -1);
}

TEST_F(WindowTest, TimerIdZeroPicksANewIdAndDestroyKillsTimers) {
  WindowHandle w = make(kR);
  std::uint64_t a = set_timer(w, 0, 10), b = set_timer(w, 0, 10);
  EXPECT_NE(a, 0u);
  EXPECT_NE(a, b);
  EXPECT_EQ(set_timer(w, 1, 10), 1u);
  destroy_window(w);
  EXPECT_EQ(vclock::next_due_us(), -1);
  EXPECT_EQ(set_timer(w, 1, 10), 0u);
}

TEST_F(WindowTest, CaptureTakesPointerInputAndLossIsReported) {
  WindowHandle a = make(Rect::from_size(0, 26, 100, 100));
  WindowHandle b = make(Rect::from_size(120, 26, 100, 100));
  pump();
  log.clear();
  EXPECT_EQ(set_capture(a), 0u);
  push_input(pointer(InputEvent::Kind::kPointerMove, 150, 50));
  pump();
  ASSERT_EQ(ids(a), std::vector<std::uint32_t>{msg::kPointerMove});
  EXPECT_EQ(unpack_point(log.back().lparam), (Point{150, 24}));  // a's coordinates
  EXPECT_TRUE(ids(b).empty());
  log.clear();
  EXPECT_EQ(set_capture(b), a);
  EXPECT_THAT(log, ElementsAre(Logged{a, msg::kCaptureLost, 0, b}));
  log.clear();
  release_capture();
  EXPECT_THAT(log, ElementsAre(Logged{b, msg::kCaptureLost, 0, 0}));
  EXPECT_EQ(capture_window(), 0u);
  set_capture(a);
  log.clear();
  destroy_window(a);
  EXPECT_EQ(ids(a).front(), msg::kCaptureLost);
  EXPECT_EQ(capture_window(), 0u);
}

TEST_F(WindowTest, ActivationAndFocusMessagesBetweenWindows) {
  WindowHandle a = make(kR);
  WindowHandle b = make(kR);
  pump();
  log.clear();
  set_foreground_window(a);
  EXPECT_THAT(log, ElementsAre(Logged{b, msg::kActivate, 0, a}, Logged{a, msg::kActivate, 1, b},
                               Logged{b, msg::kKillFocus, a, 0}, Logged{a, msg::kSetFocus, b, 0}));
  EXPECT_EQ(top_level_windows().front(), a);
  log.clear();
  show_window(a, false);  // the next window becomes active
  EXPECT_EQ(foreground_window(), b);
  EXPECT_EQ(focus_window(), b);
  log.clear();
  destroy_window(b);
  EXPECT_EQ(foreground_window(), 0u);
  EXPECT_EQ(focus_window(), 0u);
  EXPECT_THAT(ids(b), ElementsAre(msg::kActivate, msg::kKillFocus, msg::kDestroy));
}

TEST_F(WindowTest, PressOnAnotherWindowActivatesItThenDelivers) {
  WindowHandle a = make(Rect::from_size(0, 26, 100, 100));
  WindowHandle b = make(Rect::from_size(120, 26, 100, 100));
  pump();
  log.clear();
  push_input(pointer(InputEvent::Kind::kPointerDown, 10, 30));
  push_input(pointer(InputEvent::Kind::kPointerUp, 10, 30));
  pump();
  EXPECT_EQ(foreground_window(), a);
  EXPECT_THAT(ids(a),
              ElementsAre(msg::kActivate, msg::kSetFocus, msg::kPointerDown, msg::kPointerUp));
  (void)b;
}

TEST_F(WindowTest, DisabledWindowGetsNoInput) {
  WindowHandle w = make(kR);
  pump();
  enable_window(w, false);
  log.clear();
  push_input(keyev(InputEvent::Kind::kKeyDown, key::kReturn));
  push_input(pointer(InputEvent::Kind::kPointerDown, 10, 40));
  push_input(pointer(InputEvent::Kind::kPointerUp, 10, 40));
  pump();
  EXPECT_TRUE(log.empty());
  enable_window(w, true);
  push_input(keyev(InputEvent::Kind::kKeyDown, key::kReturn));
  pump();
  EXPECT_THAT(ids(w), ElementsAre(msg::kEnable, msg::kKeyDown, msg::kChar));
}

// A release that no window takes (a modal box disabled the pressed one) still ends the press:
// later moves do not report the stylus as down.
TEST_F(WindowTest, ReleaseOverADisabledWindowStillEndsThePress) {
  WindowHandle w = make(kR);
  pump();
  push_input(pointer(InputEvent::Kind::kPointerDown, 10, 40));
  pump();
  enable_window(w, false);
  push_input(pointer(InputEvent::Kind::kPointerUp, 10, 40));
  pump();
  enable_window(w, true);
  log.clear();
  push_input(pointer(InputEvent::Kind::kPointerMove, 12, 40));
  pump();
  ASSERT_THAT(ids(w), ElementsAre(msg::kPointerMove));
  EXPECT_EQ(log[0].wparam, 0u);
}

TEST_F(WindowTest, KeysTranslateToCharactersAndKeyStateFollowsInput) {
  make(kR);
  pump();
  log.clear();
  push_input(keyev(InputEvent::Kind::kKeyDown, 'Q'));
  push_input(keyev(InputEvent::Kind::kKeyUp, 'Q'));
  push_input(keyev(InputEvent::Kind::kKeyDown, key::kShift));
  push_input(keyev(InputEvent::Kind::kKeyDown, 'Q'));
  push_input(keyev(InputEvent::Kind::kKeyDown, key::kLeft));
  std::vector<std::uint64_t> chars;
  Message m;
  while (peek_message(m, true)) {
    translate_message(m);
    if (m.id == msg::kChar) chars.push_back(m.wparam);
  }
  EXPECT_THAT(chars, ElementsAre(u'q', u'Q'));
  EXPECT_TRUE(is_key_down(key::kShift));
  EXPECT_FALSE(is_key_down(key::kControl));
  push_input(keyev(InputEvent::Kind::kKeyUp, key::kShift));
  pump();
  EXPECT_FALSE(is_key_down(key::kShift));
}

TEST_F(WindowTest, CharacterOfAKeyCanBeTakenForItsWindow) {
  WindowHandle w = make(kR);
  pump();
  post_message(w, msg::kUser);
  push_input(keyev(InputEvent::Kind::kKeyDown, '7'));
  Message m, c;
  ASSERT_TRUE(peek_message(m, true));
  EXPECT_EQ(m.id, msg::kUser);
  ASSERT_TRUE(peek_message(m, true));
  ASSERT_EQ(m.id, msg::kKeyDown);
  post_message(w, msg::kUser + 9);
  translate_message(m);
  ASSERT_TRUE(peek_message_for(c, w, msg::kChar, msg::kChar, true));
  EXPECT_EQ(c.wparam, u'7');
  EXPECT_FALSE(peek_message_for(c, w, msg::kChar, msg::kChar, true));
}

TEST_F(WindowTest, DoubleClickNeedsTheClassStyleAndATimelySecondPress) {
  WindowHandle w = make(kR);
  pump();
  log.clear();
  auto tap = [](int x, int y) {
    push_input(pointer(InputEvent::Kind::kPointerDown, x, y));
    push_input(pointer(InputEvent::Kind::kPointerUp, x, y));
  };
  tap(20, 50);
  tap(21, 51);
  pump();
  vclock::advance_to(now_us() + 600000);
  tap(20, 50);
  pump();
  EXPECT_THAT(ids(w), ElementsAre(msg::kPointerDown, msg::kPointerUp, msg::kPointerDoubleClick,
                                  msg::kPointerUp, msg::kPointerDown, msg::kPointerUp));
}

TEST_F(WindowTest, HoldGestureFromTheHostOrEndedByRelease) {
  WindowHandle w = make(kR);
  pump();
  bool results[2] = {false, true};
  int n = 0;
  set_window_proc(
      w, [&](WindowHandle h, std::uint32_t id, std::uint64_t wp, std::int64_t lp) -> std::int64_t {
        if (id == msg::kPointerDown) results[n++] = recognize_hold_gesture(h, unpack_point(lp));
        return default_window_proc(h, id, wp, lp);
      });
  InputEvent down = pointer(InputEvent::Kind::kPointerDown, 20, 50);
  down.hold = true;
  push_input(down);
  push_input(pointer(InputEvent::Kind::kPointerUp, 20, 50));
  pump();
  vclock::advance_to(now_us() + 1000000);
  push_input(pointer(InputEvent::Kind::kPointerDown, 100, 100));
  push_input(pointer(InputEvent::Kind::kPointerUp, 100, 100));
  pump();
  ASSERT_EQ(n, 2);
  EXPECT_TRUE(results[0]);
  EXPECT_FALSE(results[1]);
  reset_window_system();  // before the procedures' captured locals go
}

TEST_F(WindowTest, HoldGestureAfterFiveHundredMillisecondsStill) {
  WindowHandle w = make(kR);
  pump();
  bool held = false;
  set_window_proc(
      w, [&](WindowHandle h, std::uint32_t id, std::uint64_t wp, std::int64_t lp) -> std::int64_t {
        if (id == msg::kPointerDown) held = recognize_hold_gesture(h, unpack_point(lp));
        return default_window_proc(h, id, wp, lp);
      });
  std::int64_t start = now_us();
  push_input(pointer(InputEvent::Kind::kPointerDown, 20, 50));
  // Another thread plays the clock while the gesture waits.
  std::thread clock([&] {
    while (vclock::next_due_us() != start + 500000) std::this_thread::yield();
    vclock::advance_to(start + 500000);
  });
  pump();
  clock.join();
  EXPECT_TRUE(held);
  reset_window_system();  // before the procedures' captured locals go
}

// A script that ends, or quits, while the stylus is still down: the quit ends the wait at once
// instead of waiting for a release or a clock that nobody will move any more.
TEST_F(WindowTest, HoldGestureEndsWhenTheProgramIsAskedToQuit) {
  WindowHandle w = make(kR);
  pump();
  int results = 0;
  bool held = true;
  set_window_proc(
      w, [&](WindowHandle h, std::uint32_t id, std::uint64_t wp, std::int64_t lp) -> std::int64_t {
        if (id == msg::kPointerDown) {
          post_quit_message(0);  // as a script's end does while the gesture waits
          held = recognize_hold_gesture(h, unpack_point(lp));
          ++results;
        }
        return default_window_proc(h, id, wp, lp);
      });
  std::int64_t start = now_us();
  std::atomic<bool> done{false};
  // A deadline: should the gesture wait on, the clock reaches its 500 ms and it reports a hold.
  std::thread watchdog([&] {
    for (int i = 0; i < 500 && !done; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!done) vclock::advance_to(start + 500000);
  });
  push_input(pointer(InputEvent::Kind::kPointerDown, 20, 50));
  pump();
  done = true;
  watchdog.join();
  ASSERT_EQ(results, 1);
  EXPECT_FALSE(held);
  reset_window_system();  // before the procedures' captured locals go
}

TEST_F(WindowTest, ModalMessageBoxDisablesItsOwnerAndNests) {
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
  ASSERT_EQ(shell::message_box_records().size(), 1u);
  EXPECT_EQ(find_window(shell::kMessageBoxClass), 0u);

  // Nested: the box's loop dispatches the owner's message, which opens a second box.
  bool inner_saw_outer = false;
  set_window_proc(
      owner,
      [&](WindowHandle h, std::uint32_t id, std::uint64_t wp, std::int64_t lp) -> std::int64_t {
        if (id == msg::kUser + 1) {
          post_message(h, msg::kUser + 2);
          shell::message_box(h, u"Outer", u"1");
          EXPECT_TRUE(is_enabled(h));
        } else if (id == msg::kUser + 2) {
          inner_saw_outer = find_window(shell::kMessageBoxClass) != 0 && !is_enabled(h);
          push_input(keyev(InputEvent::Kind::kKeyDown, key::kReturn));
          shell::message_box(h, u"Inner", u"2");
          EXPECT_FALSE(is_enabled(h));  // still under the outer box
          push_input(keyev(InputEvent::Kind::kKeyDown, key::kReturn));
        }
        return default_window_proc(h, id, wp, lp);
      });
  post_message(owner, msg::kUser + 1);
  pump();
  EXPECT_TRUE(inner_saw_outer);
  EXPECT_TRUE(is_enabled(owner));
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
          WindowHandle box = find_window(shell::kMessageBoxClass);
          heights[n++] = window_rect(box).height();
          shell::SoftKeys keys;
          EXPECT_TRUE(shell::soft_keys(box, keys));
          EXPECT_EQ(keys.left, u"OK");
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
  EXPECT_GT(heights[1], heights[0]);
  EXPECT_EQ(find_window(shell::kMessageBoxClass), 0u);
  reset_window_system();  // before the procedure's captured locals go
}

TEST_F(WindowTest, HeadlessMessageBoxIsRecordedAndReturns) {
  WindowHandle owner = make(kR);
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
  EXPECT_FALSE(shell::open_url(u""));
  EXPECT_FALSE(shell::open_url(u"--help"));
  EXPECT_EQ(shell::opened_url_records(), std::vector<std::u16string>{u"https://example.org/a b"});
  shell::set_url_opener("");
  shell::reset_shell();
  EXPECT_TRUE(shell::opened_url_records().empty());
}

TEST_F(WindowTest, EnumerationByClassAndParent) {
  register_class(WindowClass{u"Other", {}});
  WindowHandle a = make(kR);
  WindowHandle b = make(kR, a, kStylePopup);
  CreateParams p;
  p.class_name = u"Other";
  WindowHandle c = create_window(p);
  std::vector<WindowHandle> test_without_parent;
  enumerate_windows([&](WindowHandle w) {
    if (class_name(w) == u"Test" && window_parent(w) == 0) test_without_parent.push_back(w);
    return true;
  });
  EXPECT_THAT(test_without_parent, ElementsAre(a));
  EXPECT_EQ(window_parent(b), a);
  EXPECT_EQ(find_window(u"Other"), c);
  int visited = 0;
  enumerate_windows([&](WindowHandle) { return ++visited < 2; });
  EXPECT_EQ(visited, 2);
  destroy_window(a);  // takes its owned window along
  EXPECT_FALSE(is_window(b));
  EXPECT_TRUE(is_window(c));
}

TEST_F(WindowTest, DataCopySentAndPostedFromAnotherThread) {
  std::vector<std::string> got;
  WindowHandle w = make(kR);
  set_window_proc(
      w, [&](WindowHandle h, std::uint32_t id, std::uint64_t wp, std::int64_t lp) -> std::int64_t {
        if (id == msg::kCopyData) {
          auto* cd = reinterpret_cast<const CopyData*>(lp);
          got.push_back(std::to_string(cd->kind) + ":" +
                        std::string(static_cast<const char*>(cd->data), cd->size));
          return 1;
        }
        return default_window_proc(h, id, wp, lp);
      });
  EXPECT_EQ(send_copy_data(w, 0, 0, "abc", 3), 1);
  std::thread t([w] { EXPECT_TRUE(post_copy_data(w, 5, "hello", 5)); });
  t.join();
  pump();
  EXPECT_THAT(got, ElementsAre("0:abc", "5:hello"));
  EXPECT_FALSE(post_copy_data(0x7FFFFFFF, 0, "x", 1));
  reset_window_system();  // before the procedures' captured locals go
}

TEST_F(WindowTest, QuitEndsTheLoop) {
  WindowHandle w = make(kR);
  post_message(w, msg::kUser);
  post_quit_message(3);
  Message m;
  int before_quit = 0;
  while (get_message(m)) {
    dispatch_message(m);
    ++before_quit;
  }
  EXPECT_EQ(m.id, msg::kQuit);
  EXPECT_EQ(m.wparam, 3u);
  EXPECT_EQ(before_quit, 1);
  push_input(keyev(InputEvent::Kind::kQuit, 0));
  EXPECT_FALSE(get_message(m));
}

TEST_F(WindowTest, ReplacedProcedureCanPassOnToThePrevious) {
  WindowHandle w = make(kR);
  std::vector<std::uint32_t> hooked;
  WindowProc previous = set_window_proc(w, nullptr);
  set_window_proc(w,
                  [&, previous](WindowHandle h, std::uint32_t id, std::uint64_t wp,
                                std::int64_t lp) -> std::int64_t {
                    hooked.push_back(id);
                    return id == msg::kUser ? 42 : previous(h, id, wp, lp);
                  });
  log.clear();
  EXPECT_EQ(send_message(w, msg::kUser), 42);
  send_message(w, msg::kUser + 1);
  EXPECT_THAT(hooked, ElementsAre(msg::kUser, msg::kUser + 1));
  EXPECT_THAT(ids(w), ElementsAre(msg::kUser + 1));
  reset_window_system();  // before the procedures' captured locals go
}

TEST_F(WindowTest, MovingAndSizingReportsAndRepaints) {
  WindowHandle w = make(Rect::from_size(0, 26, 50, 50));
  pump();
  log.clear();
  move_window(w, Rect::from_size(10, 30, 60, 40));
  EXPECT_THAT(log, ElementsAre(Logged{w, msg::kMove, 0, pack_point(10, 30)},
                               Logged{w, msg::kSize, 0, pack_size(60, 40)}));
  EXPECT_EQ(window_surface(w)->width(), 60);
  EXPECT_EQ(update_rect(w), (Rect{0, 0, 60, 40}));
}

TEST_F(WindowTest, RotationSwapsTheScreenAndTellsTopLevelWindows) {
  WindowHandle w = make(kR);
  pump();
  log.clear();
  push_input(keyev(InputEvent::Kind::kRotate, 0));
  pump();
  EXPECT_EQ(screen_size(), (Size{320, 240}));
  EXPECT_THAT(log, ElementsAre(Logged{w, msg::kSettingChange, kSettingWorkArea, 0}));
}

TEST_F(WindowTest, SoftKeysSendCommandsAndBarsSwallowTaps) {
  WindowHandle w = make(kR);
  pump();
  shell::set_soft_keys(w, shell::SoftKeys{u"Play", u"Menu", 18201, 18200, true, false});
  log.clear();
  push_input(keyev(InputEvent::Kind::kKeyDown, key::kSoft1));
  push_input(keyev(InputEvent::Kind::kKeyUp, key::kSoft1));
  push_input(keyev(InputEvent::Kind::kKeyDown, key::kSoft2));    // disabled: nothing
  push_input(pointer(InputEvent::Kind::kPointerDown, 10, 310));  // left half of the bottom bar
  push_input(pointer(InputEvent::Kind::kPointerDown, 10, 5));    // top bar
  pump();
  EXPECT_THAT(log,
              ElementsAre(Logged{w, msg::kCommand, 18201, 0}, Logged{w, msg::kCommand, 18201, 0}));
}

TEST_F(WindowTest, BackKeyReportedAsHotKeyWhenAsked) {
  WindowHandle w = make(kR);
  pump();
  log.clear();
  push_input(keyev(InputEvent::Kind::kKeyDown, key::kBackspace));
  pump();
  EXPECT_THAT(ids(w), ElementsAre(msg::kKeyDown, msg::kChar));
  shell::set_back_key_reporting(w, true);
  log.clear();
  push_input(keyev(InputEvent::Kind::kKeyDown, key::kBackspace));
  push_input(keyev(InputEvent::Kind::kKeyUp, key::kBackspace));
  pump();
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
  EXPECT_THAT(log, ElementsAre(Logged{w, msg::kCommand, shell::kCommandDone, 0}));
  log.clear();
  shell::go_back();
  EXPECT_EQ(shell::go_back_count(), 1);
  EXPECT_EQ(foreground_window(), 0u);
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
        if (id == msg::kCommand) log.back().wparam = wp;
        if (id == msg::kInitMenuPopup) {
          init_buttons.push_back(lp);
          auto* menu = reinterpret_cast<shell::PopupMenu*>(wp);
          if (lp == 40001) {
            menu->items.resize(2);
            menu->items[0].command = 100;
            menu->items[1].command = 101;
          }
        }
        return default_window_proc(h, id, wp, lp);
      });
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
  EXPECT_THAT(commands, ElementsAre(101, 40000));  // in the order of the presses

  // A command bar: a plain button and a drop-down whose empty pop-up does not open.
  shell::clear_soft_keys(w);
  shell::set_command_bar(w,
                         {shell::BarButton{u"Play", 7}, shell::BarButton{u"Tools", 8, true, true}});
  std::vector<Rect> rects = shell::command_bar_rects(w);
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_GT(rects[1].left, rects[0].right - 1);
  log.clear();
  init_buttons.clear();
  push_input(pointer(InputEvent::Kind::kPointerDown, rects[0].left + 2, rects[0].top + 2));
  push_input(pointer(InputEvent::Kind::kPointerDown, rects[1].left + 2, rects[1].top + 2));
  pump();
  EXPECT_THAT(init_buttons, ElementsAre(8));
  commands.clear();
  for (const Logged& l : log) {
    if (l.id == msg::kCommand) commands.push_back(l.wparam);
  }
  EXPECT_THAT(commands, ElementsAre(7));
  reset_window_system();  // before the procedure's captured locals go
}

class PopupMenuTest : public WindowTest {
 protected:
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
    v[2].separator_after = true;
    return v;
  }
  // Opens the menu from the owner's procedure with `input` waiting, returns the choice.
  std::uint64_t run_menu(const std::vector<InputEvent>& input) {
    WindowHandle owner = make(kR);
    pump();
    std::uint64_t chosen = 99;
    auto menu = items();
    set_window_proc(
        owner,
        [&](WindowHandle h, std::uint32_t id, std::uint64_t wp, std::int64_t lp) -> std::int64_t {
          if (id == msg::kUser) {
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
    EXPECT_EQ(capture_window(), 0u);
    reset_window_system();
    return chosen;
  }
};

TEST_F(PopupMenuTest, KeysSkipDisabledItemsAndOpenSubMenus) {
  using K = InputEvent::Kind;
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
  SetUp();
  // The disabled "Two" does nothing; Escape then cancels.
  EXPECT_EQ(
      run_menu({pointer(K::kPointerDown, 20, 100 + 2 + 22 + 5), keyev(K::kKeyDown, key::kEscape)}),
      0u);
  SetUp();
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
  EXPECT_EQ(hot_keys, 0);
  EXPECT_EQ(find_window(shell::kPopupMenuClass), 0u);
  reset_window_system();  // before the procedures' captured locals go
}

TEST_F(PopupMenuTest, AChooserStandsInForTheMenu) {
  shell::set_menu_chooser([](const std::vector<shell::MenuItem>& v) { return v[3].command; });
  EXPECT_EQ(shell::track_popup_menu(0, items(), Point{}, shell::MenuCorner::kBottomLeft), 13u);
}

}  // namespace
}  // namespace platform
