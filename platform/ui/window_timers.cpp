// Time: window timers, the queue's earliest due time and the hold gesture's wait.
#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "platform/core/clock.h"
#include "platform/ui/window.h"
#include "platform/ui/window_internal.h"

namespace platform {

using namespace window_system;

namespace {

constexpr std::int64_t kHoldUs = 500000;

}  // namespace

namespace window_system {

void update_next_due() {
  State& s = state();
  std::int64_t best = s.gesture_deadline;
  // While the hold gesture waits, timers cannot be delivered (they come after it, as in real
  // time); a timer falling due would otherwise hide the gesture's deadline and stall virtual time.
  if (best < 0) {
    for (const TimerRec& t : s.timers) {
      if (best < 0 || t.due_us < best) best = t.due_us;
    }
  }
  hooks().next_due.store(best);
}

}  // namespace window_system

std::uint64_t set_timer(WindowHandle w, std::uint64_t id, std::uint32_t interval_ms) {
  if (!find(w)) return 0;
  State& s = state();
  if (id == 0) id = s.next_auto_timer++;
  std::erase_if(s.timers, [&](const TimerRec& t) { return t.window == w && t.id == id; });
  interval_ms = std::max<std::uint32_t>(interval_ms, 1);
  s.timers.push_back(
      TimerRec{w, id, interval_ms, now_us() + std::int64_t{interval_ms} * 1000, ++s.timer_seq});
  update_next_due();
  return id;
}

bool kill_timer(WindowHandle w, std::uint64_t id) {
  if (!on_ui_thread()) return false;
  std::size_t n =
      std::erase_if(state().timers, [&](const TimerRec& t) { return t.window == w && t.id == id; });
  update_next_due();
  return n > 0;
}

bool recognize_hold_gesture(WindowHandle w, Point) {
  State& s = state();
  if (!find(w) || s.press_us < 0) return false;
  if (s.press_hold) {
    s.press_hold = false;
    return true;
  }
  s.gesture_deadline = s.press_us + kHoldUs;
  update_next_due();
  bool held = false;
  for (;;) {
    // A quit ends the press as a release would: the program is going, and under a script the
    // clock may never reach the deadline.
    Message quit;
    bool ended = peek_posted_message(quit, 0, msg::kQuit, msg::kQuit, false);
    if (!ended) {
      std::lock_guard lock(g_input_mutex);
      for (const InputEvent& e : input_queue()) {
        if (e.kind == InputEvent::Kind::kQuit || e.kind == InputEvent::Kind::kPointerUp ||
            e.kind == InputEvent::Kind::kPointerDown ||
            (e.kind == InputEvent::Kind::kPointerMove &&
             (std::abs(e.point.x - s.press_point.x) > kStillPixels ||
              std::abs(e.point.y - s.press_point.y) > kStillPixels))) {
          ended = true;
          break;
        }
      }
    }
    if (ended) break;
    if (now_us() >= s.gesture_deadline) {
      held = true;
      break;
    }
    hooks().block(vclock::enabled() ? -1 : s.gesture_deadline);
  }
  s.gesture_deadline = -1;
  update_next_due();
  return held;
}

}  // namespace platform
