/*
 * Checks what programs and hosts can observe of the window system: the order of messages, when
 * paints, timers and frames come, and where input, capture, focus and quit go. A typical test
 * creates a window, pumps away the traffic of its creation, clears the log, acts, pumps again and
 * compares the log exactly, so an extra message fails it as surely as a missing one. Small hosts
 * defined here record or count the frames they are given and are detached before they go out of
 * scope. Tests that install a procedure capturing locals reset the window system while those
 * locals still exist.
 */
#include "platform/ui/window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/clock.h"
#include "platform/ui/device.h"
#include "platform/ui/host.h"
#include "platform/ui/host_headless.h"
#include "platform/ui/shell.h"
#include "tests/platform/ui/window_fixture.h"

namespace platform {
namespace {

using namespace window_testing;
using ::testing::ElementsAre;

TEST_F(WindowTest, CreationMessagesActivationAndFocusInOrder) {
  WindowHandle w = make(kR);
  ASSERT_NE(w, 0u);
  // Nothing has been pumped yet, so these five were sent from within create_window. The first
  // paint is missing here because it waits for the message loop.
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
  // Returning -1 from kCreate vetoes the window: the caller gets handle 0, and no half-made window
  // stays behind in the top-level list.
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
  // Neither rect nor style is set, which selects the work area as the position and leaves the
  // window hidden.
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
  // Invalid areas merge into their bounding box: a spans (1,1) to (3,3) and b spans (10,5) to
  // (13,8), which gives {1, 1, 13, 8}. The box also holds pixels that neither call named.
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
  // The area was invalidated before the message was posted, yet the posted message comes out
  // first: a paint is made up only once the posted ones are gone.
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
  // The procedure returns 0 without calling begin_paint, so the system has to clear the invalid
  // area itself. Were it left invalid, each peek would produce another paint and this pump would
  // not end.
  EXPECT_EQ(pump(), 1);  // one paint, then quiet
  EXPECT_TRUE(update_rect(w).empty());
}

TEST_F(WindowTest, PaintingGoesToTheBackingBitmapAndTheScreenIsComposedInZOrder) {
  WindowHandle back = make(Rect::from_size(0, 26, 100, 100));
  pump();
  color = 0x00FF00;
  WindowHandle front = make(Rect::from_size(50, 76, 100, 100));
  pump();
  // Client (60,60) of back is screen (60,86), which front covers. The pixel still has the colour
  // back was painted with, as covering a window does not touch its own bitmap.
  EXPECT_EQ(window_surface(back)->pixel(60, 60), 0x112233u);
  Bitmap screen;
  compose_screen(screen);
  ASSERT_EQ(screen.width(), 240);
  EXPECT_EQ(screen.pixel(10, 40), 0x112233u);    // back only
  EXPECT_EQ(screen.pixel(60, 90), 0x00FF00u);    // overlap: front wins
  EXPECT_EQ(screen.pixel(200, 200), 0x202020u);  // desktop
  EXPECT_NE(screen.pixel(5, 5), 0x202020u);      // the top bar
  // No pump follows the change of order, so back cannot have been repainted: compose_screen builds
  // the new picture from the stored bitmaps alone.
  set_foreground_window(back);
  compose_screen(screen);
  EXPECT_EQ(screen.pixel(60, 90), 0x112233u);
  (void)front;
}

// Keeps what it was shown the way a window on the desktop does: only the presented area of each
// frame is taken, the rest stays from before.
class ShownHost : public HeadlessHost {
 public:
  bool shows_frames() const override { return true; }
  void present(const Bitmap& screen, const Rect& area) override {
    if (shown.width() != screen.width() || shown.height() != screen.height()) {
      EXPECT_EQ(area, (Rect{0, 0, screen.width(), screen.height()})) << "a new size comes whole";
      // The filler differs from what gets composed, so a pixel that was not presented after a
      // change of size shows up when the pixels are compared.
      shown = Bitmap(screen.width(), screen.height(), 0xDEAD);
    }
    for (int y = area.top; y < area.bottom; ++y) {
      std::copy(screen.row(y) + area.left, screen.row(y) + area.right, shown.row(y) + area.left);
    }
    areas.push_back(area);
  }
  Bitmap shown;
  std::vector<Rect> areas;
};

TEST_F(WindowTest, PresentedAreasAddUpToTheWholeComposedScreen) {
  // A painter that says it changed only what it painted (the invalid area).
  WindowClass narrow;
  narrow.name = u"Narrow";
  narrow.proc = [this](WindowHandle w, std::uint32_t id, std::uint64_t wp,
                       std::int64_t lp) -> std::int64_t {
    if (id != msg::kPaint) return default_window_proc(w, id, wp, lp);
    PaintInfo info;
    if (begin_paint(w, info)) {
      for (int y = info.area.top; y < info.area.bottom; ++y) {
        for (int x = info.area.left; x < info.area.right; ++x) info.surface->set_pixel(x, y, color);
      }
      // Narrows the reported change from the default, the whole window, to the invalid area. The
      // steps that expect a small presented area depend on this; the window from make keeps the
      // default.
      info.changed = info.area;
      end_paint(w, info);
    }
    return 0;
  };
  ASSERT_TRUE(register_class(narrow));
  ShownHost host;
  set_host(&host);
  const auto make_narrow = [](Rect r, WindowHandle owner, std::uint32_t style) {
    CreateParams p;
    p.class_name = u"Narrow";
    p.title = u"narrow";
    p.style = style;
    p.rect = r;
    p.owner = owner;
    return create_window(p);
  };
  // The main window reaches under both bars; another overlaps it, a pop-up lies over both.
  WindowHandle main = make_narrow(Rect{0, 0, 240, 320}, 0, kStyleVisible);
  WindowHandle other = make(Rect::from_size(120, 60, 100, 120));
  WindowHandle popup = make_narrow(Rect::from_size(40, 100, 120, 80), main,
                                   kStyleVisible | kStylePopup | kStyleNoActivate);
  shell::set_soft_keys(main, shell::SoftKeys{u"Play", u"Menu", 1, 2, true, true});
  pump();

  struct Step {
    const char* what;
    std::function<void()> act;
    Rect presented;  // the one area shown; empty: the whole screen
  };
  const Rect part = Rect::from_size(100, 90, 60, 40);  // under all three windows
  // The steps run in order on the same windows and build on each other: the pop-up must already be
  // hidden when main is painted where it was, and the last step shows it again. The main window
  // sits at (0,0), so its client coordinates equal screen coordinates.
  const Step steps[] = {
      {"main painted under the others", [&] { invalidate_rect(main, &part); }, part},
      {"pop-up painted partly",
       [&] {
         // The pop-up's origin is (40,100), so client (10,10) is presented as screen (50,110),
         // with the size kept at 30 by 20.
         Rect r = Rect::from_size(10, 10, 30, 20);
         invalidate_rect(popup, &r);
       },
       Rect::from_size(50, 110, 30, 20)},
      {"main painted where the bottom bar covers it",
       [&] {
         Rect r{0, 280, 240, 320};
         invalidate_rect(main, &r);
       },
       Rect{0, 280, 240, 320}},
      {"main painted where the top bar covers it",
       [&] {
         Rect r{30, 5, 60, 40};
         invalidate_rect(main, &r);
       },
       Rect{30, 5, 60, 40}},
      {"the other window painted whole (the default: all of it changed)",
       [&] { invalidate_rect(other); }, Rect::from_size(120, 60, 100, 120)},
      {"the other window moved",
       [&] { move_window(other, Rect::from_size(20, 150, 100, 120)); },
       {}},
      {"the pop-up hidden", [&] { show_window(popup, false); }, {}},
      {"main painted where the pop-up was", [&] { invalidate_rect(main, &part); }, part},
      {"the pop-up painted while hidden, then shown",
       [&] {
         invalidate_rect(popup);
         // The paint done while hidden and the showing afterwards may present one frame between
         // them, and that frame must be the whole screen. A frame for the hidden paint would make
         // the count two.
         pump();
         show_window(popup, true);
       },
       {}},
  };
  for (const Step& step : steps) {
    color += 0x010203;  // every paint leaves new pixels
    host.areas.clear();
    step.act();
    pump();
    // One frame for each step: more would mean a change was shown in pieces, none that it was
    // lost.
    ASSERT_EQ(host.areas.size(), 1u) << step.what;
    if (step.presented.empty()) {
      EXPECT_EQ(host.areas[0], (Rect{0, 0, 240, 320})) << step.what;
    } else {
      EXPECT_EQ(host.areas[0], step.presented) << step.what;
    }
    // A fresh composition of everything is the reference. The host's picture is patched together
    // from the presented areas, so an area reported too small leaves old pixels in it and the two
    // differ.
    Bitmap full;
    compose_screen(full);
    EXPECT_EQ(host.shown.pixels(), full.pixels()) << step.what;
  }
  // The host is a local, and TearDown still works with the window system after it has gone, so the
  // pointer must be withdrawn here.
  set_host(nullptr);
}

TEST_F(WindowTest, APaintThatChangedNothingPresentsNoFrame) {
  ShownHost host;
  set_host(&host);
  WindowClass idle;
  idle.name = u"Idle";
  idle.proc = [](WindowHandle w, std::uint32_t id, std::uint64_t wp,
                 std::int64_t lp) -> std::int64_t {
    if (id != msg::kPaint) return default_window_proc(w, id, wp, lp);
    PaintInfo info;
    if (begin_paint(w, info)) {
      // An empty changed area says that the paint left the pixels as they were. The paint itself
      // still takes place and validates the window; only the frame is dropped.
      info.changed = Rect{};
      end_paint(w, info);
    }
    return 0;
  };
  ASSERT_TRUE(register_class(idle));
  CreateParams p;
  p.class_name = u"Idle";
  p.style = kStyleVisible;
  p.rect = kR;
  WindowHandle w = create_window(p);
  pump();
  host.areas.clear();
  invalidate_rect(w);
  pump();
  EXPECT_TRUE(host.areas.empty());
  set_host(nullptr);
}

TEST_F(WindowTest, TimersOneShotRepeatingCoalescedAndKilled) {
  WindowHandle w = make(kR);
  pump();
  log.clear();
  set_timer(w, 7, 100);
  set_timer(w, 8, 250);
  std::vector<std::pair<std::uint32_t, std::uint64_t>> fired;  // (tick, id)
  // The clock counts microseconds and the timers milliseconds. Steps of 50 ms land exactly on 250
  // and on each multiple of 100, so up to 1000 ms timer 7 fires ten times and timer 8 once, eleven
  // in all.
  for (std::int64_t t = 0; t <= 1000000; t += 50000) {
    vclock::advance_to(t);
    Message m;
    while (peek_message(m, true)) {
      if (m.id == msg::kTimer) {
        fired.emplace_back(tick_count(), m.wparam);
        // Timers repeat until killed; without this, timer 8 would come again at 500, 750 and 1000
        // ms.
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
  // With the last timer killed the clock has nothing to wait for, which it reports as -1. The
  // second kill above returns false because the timer was already gone.
  EXPECT_EQ(vclock::next_due_us(), -1);
}

// Counts the frames the window system shows.
class CountingHost : public Host {
 public:
  explicit CountingHost(bool shows = true) : shows_(shows) {}
  void block(std::int64_t) override {}
  void wake() override {}
  void present(const Bitmap&, const Rect&) override { ++frames; }
  bool shows_frames() const override { return shows_; }
  bool headless() const override { return true; }
  int frames = 0;

 private:
  bool shows_;
};

TEST_F(WindowTest, AHostThatShowsNothingGetsNoFramesAndScreenshotsStillHoldEveryPaint) {
  WindowHandle w = make(kR);
  CountingHost host(false);
  // Set before the first pump, so even the window's first paint runs under a host that shows
  // nothing.
  set_host(&host);
  color = 0x123456;
  pump();
  const Rect a = Rect::from_size(3, 4, 5, 6);
  invalidate_rect(w, &a);
  pump();
  EXPECT_EQ(host.frames, 0);
  Bitmap screen;
  compose_screen(screen);
  // Client (3,4), the corner of the invalidated area, is screen (3,30) because the window starts
  // at row 26. Painting goes on into the bitmap although no frame is presented.
  EXPECT_EQ(screen.pixel(kR.left + 3, kR.top + 4), 0x123456u);
  set_host(nullptr);
}

TEST_F(WindowTest, TimersDueTogetherReachOneFrameAndABusyTimerCannotHoldFramesBack) {
  WindowHandle w = make(kR);
  pump();
  CountingHost host;
  set_host(&host);
  const Rect a = Rect::from_size(1, 1, 2, 2), b = Rect::from_size(20, 5, 3, 3);
  // Each timer changes its own part of the window, as the beat indicator and the tap pad do.
  const auto run = [&](std::int64_t until) {
    std::vector<std::uint64_t> fired;
    vclock::advance_to(until);
    Message m;
    while (peek_message(m, true)) {
      if (m.id == msg::kTimer) {
        fired.push_back(m.wparam);
        invalidate_rect(w, m.wparam == 1 ? &a : &b);
      }
      dispatch_message(m);
    }
    return fired;
  };
  // Both come due at 100 ms. Their two changes must be gathered before a frame is shown, so the
  // host sees one frame and not one for each timer.
  set_timer(w, 1, 100);
  set_timer(w, 2, 100);
  host.frames = 0;
  EXPECT_THAT(run(100000), ElementsAre(1u, 2u));
  EXPECT_EQ(host.frames, 1);

  // A timer whose work outlasts its interval is due again at every pass; the changes it makes
  // are still shown, one frame for each time it fires.
  kill_timer(w, 1);
  kill_timer(w, 2);
  set_timer(w, 3, 10);
  host.frames = 0;
  std::int64_t t = 110000;
  vclock::advance_to(t);
  Message m;
  int timers = 0;
  // The queue does not run dry here, so the number of passes is capped. Each timer message moves
  // the clock by 20 ms, twice the interval, which makes the timer due again before the next peek.
  // If due timers simply went ahead of paints, no frame would be shown at all.
  for (int i = 0; i < 60 && peek_message(m, true); ++i) {
    if (m.id == msg::kTimer) {
      ++timers;
      invalidate_rect(w, &a);
      vclock::advance_to(t += 20000);
    }
    dispatch_message(m);
  }
  EXPECT_GE(timers, 10);
  // The loop may stop right after a timer message, before its paint, so the last frame is allowed
  // to be missing.
  EXPECT_GE(host.frames, timers - 1);
  set_host(nullptr);
}

TEST_F(WindowTest, TimerIdZeroPicksANewIdAndDestroyKillsTimers) {
  WindowHandle w = make(kR);
  std::uint64_t a = set_timer(w, 0, 10), b = set_timer(w, 0, 10);
  EXPECT_NE(a, 0u);
  EXPECT_NE(a, b);
  // A nonzero id is taken as given and returned, while zero asks for a free one. Since 0 is not
  // handed out as an id, it can stand for failure, as it does below for the destroyed window.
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
  // Screen (150,50) lies over b, which spans columns 120 to 219. With the capture set it goes to
  // a, whose origin (0,26) turns it into (150,24), a point beyond a's own width of 100.
  push_input(pointer(InputEvent::Kind::kPointerMove, 150, 50));
  pump();
  ASSERT_EQ(ids(a), std::vector<std::uint32_t>{msg::kPointerMove});
  EXPECT_EQ(unpack_point(log.back().lparam), (Point{150, 24}));  // a's coordinates
  EXPECT_TRUE(ids(b).empty());
  log.clear();
  EXPECT_EQ(set_capture(b), a);
  // The loss is sent at once, without a pump, and lparam names the new holder; after a plain
  // release it is 0. set_capture returns the previous holder.
  EXPECT_THAT(log, ElementsAre(Logged{a, msg::kCaptureLost, 0, b}));
  log.clear();
  release_capture();
  EXPECT_THAT(log, ElementsAre(Logged{b, msg::kCaptureLost, 0, 0}));
  EXPECT_EQ(capture_window(), 0u);
  set_capture(a);
  log.clear();
  destroy_window(a);
  // The loss must come first, while the window can still react to it, and not after its
  // destruction.
  EXPECT_EQ(ids(a).front(), msg::kCaptureLost);
  EXPECT_EQ(capture_window(), 0u);
}

TEST_F(WindowTest, ActivationAndFocusMessagesBetweenWindows) {
  WindowHandle a = make(kR);
  WindowHandle b = make(kR);
  pump();
  log.clear();
  set_foreground_window(a);
  // Activation changes hands completely before focus does, and in both the old window hears first.
  // For kActivate wparam tells gaining (1) from losing (0) and lparam is the other window; the
  // focus messages carry the other window in wparam.
  EXPECT_THAT(log, ElementsAre(Logged{b, msg::kActivate, 0, a}, Logged{a, msg::kActivate, 1, b},
                               Logged{b, msg::kKillFocus, a, 0}, Logged{a, msg::kSetFocus, b, 0}));
  EXPECT_EQ(top_level_windows().front(), a);
  log.clear();
  show_window(a, false);  // the next window becomes active
  EXPECT_EQ(foreground_window(), b);
  EXPECT_EQ(focus_window(), b);
  log.clear();
  destroy_window(b);
  // Window a still exists but is hidden, so there is no visible window to take over and both
  // handles fall to 0.
  EXPECT_EQ(foreground_window(), 0u);
  EXPECT_EQ(focus_window(), 0u);
  EXPECT_THAT(ids(b), ElementsAre(msg::kActivate, msg::kKillFocus, msg::kDestroy));
}

TEST_F(WindowTest, PressOnAnotherWindowActivatesItThenDelivers) {
  WindowHandle a = make(Rect::from_size(0, 26, 100, 100));
  WindowHandle b = make(Rect::from_size(120, 26, 100, 100));
  pump();
  log.clear();
  // The window created last, b, is active, and (10,30) lies in a. The press therefore has to bring
  // activation and focus to a before a sees it as input.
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
  // kEnable comes from switching the window back on. The key and the press pushed while it was
  // disabled were dropped, not kept for later, so only the new key follows.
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
  // translate_message queues the character as a message of its own, which a later pass of this
  // loop picks up. The first Q gives a small letter and the one after Shift a capital; Shift and
  // Left give none. Key state changes as the input is read, without any dispatch.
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
  // This message is queued ahead of the character. The filtered peek must reach past it and find
  // the kChar for this window, and find it once only.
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
  // One pixel away and at the same virtual time, this press still counts as the second of a pair
  // and arrives as kPointerDoubleClick in place of kPointerDown.
  tap(21, 51);
  pump();
  // After 600 ms the next press is too late to pair up and is reported as a plain one again.
  vclock::advance_to(now_us() + 600000);
  tap(20, 50);
  pump();
  EXPECT_THAT(ids(w), ElementsAre(msg::kPointerDown, msg::kPointerUp, msg::kPointerDoubleClick,
                                  msg::kPointerUp, msg::kPointerDown, msg::kPointerUp));
}

TEST_F(WindowTest, HoldGestureFromTheHostOrEndedByRelease) {
  WindowHandle w = make(kR);
  pump();
  // Each start value is the opposite of the expected result, so an answer that was not stored
  // cannot pass.
  bool results[2] = {false, true};
  int n = 0;
  set_window_proc(
      w, [&](WindowHandle h, std::uint32_t id, std::uint64_t wp, std::int64_t lp) -> std::int64_t {
        if (id == msg::kPointerDown) results[n++] = recognize_hold_gesture(h, unpack_point(lp));
        return default_window_proc(h, id, wp, lp);
      });
  InputEvent down = pointer(InputEvent::Kind::kPointerDown, 20, 50);
  // The host has already recognised the hold, so the answer is true although the release is queued
  // and no time passes.
  down.hold = true;
  push_input(down);
  push_input(pointer(InputEvent::Kind::kPointerUp, 20, 50));
  pump();
  // A second of distance keeps the next press from becoming a double click, which the procedure
  // above would not count. Its queued release then ends the gesture at once, with the clock
  // standing still.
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
  // Starts as true so that the final check can only pass on a false returned by the gesture.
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
    // 500 naps of 10 ms give the gesture about five real seconds, so a failure shows up as a wrong
    // result and not as a hanging test.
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
  // The callback's result steers the walk: the first visit returns 1 < 2 and goes on, the second
  // returns 2 < 2 and stops it.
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
          // The data is copied by pointer and size, as the size does not count a terminator, and
          // prefixed with the kind: 3 bytes of kind 0 become "0:abc".
          got.push_back(std::to_string(cd->kind) + ":" +
                        std::string(static_cast<const char*>(cd->data), cd->size));
          return 1;
        }
        return default_window_proc(h, id, wp, lp);
      });
  // Sending runs the procedure before it returns and hands back its result, 1. The posted copy
  // below waits for the pump on this thread.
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
  // Only the posted message precedes the quit. The new window's first paint is still pending, and
  // the quit does not wait for it.
  EXPECT_EQ(before_quit, 1);
  // A quit that arrives as host input ends the loop in the same way as a posted one.
  push_input(keyev(InputEvent::Kind::kQuit, 0));
  EXPECT_FALSE(get_message(m));
}

TEST_F(WindowTest, ReplacedProcedureCanPassOnToThePrevious) {
  WindowHandle w = make(kR);
  std::vector<std::uint32_t> hooked;
  // Installing an empty procedure is done here just to get hold of the current one; no message is
  // sent until the real replacement is in place.
  WindowProc previous = set_window_proc(w, nullptr);
  set_window_proc(w,
                  [&, previous](WindowHandle h, std::uint32_t id, std::uint64_t wp,
                                std::int64_t lp) -> std::int64_t {
                    hooked.push_back(id);
                    // kUser is answered here and not passed on, so the fixture's log misses it,
                    // while kUser + 1 reaches both records. The previous procedure is captured by
                    // value because it must stay callable for as long as this one is installed.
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
  // The new size brings a new bitmap, so the whole client area becomes invalid. The update
  // rectangle is in client coordinates and starts at (0,0), not at (10,30).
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
  // The exact match shows that a rotation leaves the window's place and size alone: there is no
  // kMove, kSize or kPaint, just the news that the work area changed.
  EXPECT_THAT(log, ElementsAre(Logged{w, msg::kSettingChange, kSettingWorkArea, 0}));
}

}  // namespace
}  // namespace platform
