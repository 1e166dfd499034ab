// Input: host events turned into messages, the keyboard state, pointer capture, hit testing.
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <mutex>

#include "platform/core/clock.h"
#include "platform/ui/device.h"
#include "platform/ui/shell.h"
#include "platform/ui/window.h"
#include "platform/ui/window_internal.h"

namespace platform {

using namespace window_system;

namespace window_system {

// Host events wait in a locked queue that any thread may fill, and the UI thread pops them one at
// a time and turns each into at most one message. The shell is offered soft keys, home keys and
// bar presses first, and what it leaves goes to the focus, capture or hit window. Conversion also
// updates the held keys and press data in the shared State, so events must be converted in arrival
// order. Capture changes and character translation work from that same state.
std::mutex g_input_mutex;
std::deque<InputEvent>& input_queue() {
  // Allocated once and never freed, so a thread that still pushes input during program exit finds
  // a live queue.
  static auto* q = new std::deque<InputEvent>;
  return *q;
}

}  // namespace window_system

namespace {

// Letter codes are the upper-case characters: 'A' (65) stays 65 with shift and becomes 97 without.
// Shift does not change digits, and 0 means the key gives no character.
std::uint16_t key_char(std::uint32_t k, bool shift) {
  if (k >= 'A' && k <= 'Z') return static_cast<std::uint16_t>(shift ? k : k - 'A' + 'a');
  if (k >= '0' && k <= '9') return static_cast<std::uint16_t>(k);
  switch (k) {
    case key::kSpace:
      return u' ';
    case key::kReturn:
      return u'\r';
    case key::kBackspace:
      return 8;
    case key::kTab:
      return 9;
    case key::kEscape:
      return 27;
    default:
      return 0;
  }
}

std::uint64_t pointer_flags() {
  State& s = state();
  std::uint64_t f = kPointerPrimary;
  if (s.keys_down.count(key::kShift)) f |= kPointerShift;
  if (s.keys_down.count(key::kControl)) f |= kPointerControl;
  return f;
}

}  // namespace

namespace window_system {

// True with `out` left as a null message means the event was used up but loops should still wake;
// false makes the caller go on to the next event.
bool convert_input(const InputEvent& e, Message& out) {
  State& s = state();
  out = Message{};
  out.time = tick_count();
  switch (e.kind) {
    case InputEvent::Kind::kQuit:
      out.id = msg::kQuit;
      return true;
    case InputEvent::Kind::kRotate:
      rotate_screen();
      return true;  // a null message: loops look at their state again
    case InputEvent::Kind::kKeyDown:
    case InputEvent::Kind::kKeyUp: {
      bool down = e.kind == InputEvent::Kind::kKeyDown;
      // Read before the set changes, since it later tells a repeat from a first press. The set is
      // updated even for keys the shell takes or no window receives, so is_key_down stays right.
      bool was_down = s.keys_down.count(e.key) != 0;
      if (down) {
        s.keys_down.insert(e.key);
      } else {
        s.keys_down.erase(e.key);
      }
      if ((e.key == key::kSoft1 || e.key == key::kSoft2) &&
          shell::handle_soft_key(s.foreground, e.key, down)) {
        return true;  // the shell took it; the null message lets loops look again
      }
      if (!s.foreground && shell::handle_home_key(e.key, down)) return true;  // as above
      // Only while the window itself has the keyboard: an open pop-up menu takes Back as its own.
      if (e.key == key::kBackspace && s.foreground && (!s.focus || s.focus == s.foreground) &&
          shell::back_key_reported(s.foreground)) {
        WindowRec* fr = find(s.foreground);
        // A disabled foreground window swallows the key here; it does not fall through to become
        // an ordinary key message.
        if (!fr || !fr->enabled) return false;
        out.window = s.foreground;
        out.id = msg::kHotKey;
        out.wparam = shell::kHotKeyBack;
        out.lparam = static_cast<std::int64_t>(e.key | (down ? 1u << 16 : 0u));
        return true;
      }
      WindowHandle target = s.focus ? s.focus : s.foreground;
      WindowRec* r = find(target);
      if (!r || !r->enabled) return false;
      // Alt itself is excluded, so pressing it gives a plain kKeyDown, while another key pressed
      // during Alt gives kSysKeyDown.
      bool alt = s.keys_down.count(key::kAlt) && e.key != key::kAlt;
      out.window = target;
      out.id =
          down ? (alt ? msg::kSysKeyDown : msg::kKeyDown) : (alt ? msg::kSysKeyUp : msg::kKeyUp);
      out.wparam = e.key;
      // The low bit is a repeat count of 1; bit 30 is set when the key was already down, which
      // marks auto-repeat.
      out.lparam = 1 | (was_down ? (1 << 30) : 0);
      return true;
    }
    case InputEvent::Kind::kPointerDown:
    case InputEvent::Kind::kPointerMove:
    case InputEvent::Kind::kPointerUp: {
      // A captured pointer skips the bars, so a press over one still reaches the capturing window.
      if (!s.capture && e.kind == InputEvent::Kind::kPointerDown &&
          shell::handle_bar_press(e.point)) {
        return true;  // as above
      }
      if (e.kind == InputEvent::Kind::kPointerUp) {
        // The press ends whether or not a window takes the release.
        s.press_us = -1;
        s.press_hold = false;
      }
      WindowHandle target = s.capture ? s.capture : window_from_point(e.point);
      WindowRec* r = find(target);
      // A disabled window still covers those beneath it: the press is dropped, not passed down.
      if (!r || !r->enabled) return false;
      // A window at (10, 20) sees screen point (30, 50) as (20, 30). Under capture the result may
      // be negative or beyond the window's size.
      Point local{e.point.x - r->rect.left, e.point.y - r->rect.top};
      out.window = target;
      out.lparam = pack_point(local.x, local.y);
      out.wparam = pointer_flags();
      if (e.kind == InputEvent::Kind::kPointerMove) {
        out.id = msg::kPointerMove;
        // A move with no press in progress carries no flags at all, not even shift or control.
        out.wparam = s.press_us >= 0 ? out.wparam : 0;
        return true;
      }
      if (e.kind == InputEvent::Kind::kPointerUp) {
        out.id = msg::kPointerUp;
        return true;
      }
      std::int64_t now = now_us();
      if (s.foreground != target && !(r->style & kStyleNoActivate)) set_foreground_window(target);
      // Activation runs message procedures, which may destroy the target, so the record found
      // earlier must not be used until it is looked up again.
      if (!is_window(target)) return false;
      r = find(target);
      bool dbl = (r->class_style & kClassDoubleClicks) && target == s.last_down_window &&
                 now - s.last_down_us <= kDoubleClickUs &&
                 std::abs(e.point.x - s.last_down_point.x) <= kStillPixels &&
                 std::abs(e.point.y - s.last_down_point.y) <= kStillPixels;
      out.id = dbl ? msg::kPointerDoubleClick : msg::kPointerDown;
      s.last_down_window = target;
      // A double click resets the time so that a third press starts afresh. Presses at 1,000,000
      // and 1,400,000 us pair up; the stored time becomes -500,001, so one at 1,600,000 is
      // 2,100,001 us later and counts as a plain press.
      s.last_down_us = dbl ? -kDoubleClickUs - 1 : now;
      s.last_down_point = e.point;
      s.press_us = now;
      s.press_point = e.point;
      s.press_hold = e.hold;
      return true;
    }
  }
  return false;
}

// Holds the lock just long enough to take one event; conversion runs unlocked, so a procedure
// called from it can push input.
bool pop_input(InputEvent& e) {
  std::lock_guard lock(g_input_mutex);
  if (input_queue().empty()) return false;
  e = input_queue().front();
  input_queue().pop_front();
  return true;
}

}  // namespace window_system

void push_input(const InputEvent& e) {
  {
    std::lock_guard lock(g_input_mutex);
    input_queue().push_back(e);
  }
  // Woken after the event is queued and the lock released, so the UI thread finds it at once.
  // Before a UI thread exists, events simply wait.
  if (ThreadId ui = g_ui_thread.load()) wake_thread(ui);
}

WindowHandle set_capture(WindowHandle w) {
  if (!find(w)) return 0;
  State& s = state();
  WindowHandle old = s.capture;
  // Stored before kCaptureLost is sent, so the old window's handler already sees the new owner,
  // which also arrives in lparam.
  s.capture = w;
  if (old && old != w && is_window(old)) send_message(old, msg::kCaptureLost, 0, w);
  return old;
}

bool release_capture() {
  if (!on_ui_thread()) return false;
  State& s = state();
  WindowHandle old = s.capture;
  // Cleared first, so a handler that calls release_capture again finds no capture and sends
  // nothing further.
  s.capture = 0;
  if (old && is_window(old)) send_message(old, msg::kCaptureLost, 0, 0);
  return true;
}

WindowHandle capture_window() {
  return on_ui_thread() ? state().capture : 0;
}

bool is_key_down(std::uint32_t k) {
  return on_ui_thread() && state().keys_down.count(k) > 0;
}

bool translate_message(const Message& m) {
  if (m.id != msg::kKeyDown && m.id != msg::kSysKeyDown) return false;
  std::uint16_t c = key_char(static_cast<std::uint32_t>(m.wparam), is_key_down(key::kShift));
  if (c == 0 || m.window == 0) return false;
  // Posted rather than sent, so the character comes after the key message now being handled.
  return post_message(m.window, msg::kChar, c, m.lparam);
}

WindowHandle window_from_point(Point p) {
  if (!on_ui_thread()) return 0;
  // The list is front first, so the first visible hit is the topmost window.
  for (WindowHandle w : state().zorder) {
    WindowRec* r = find(w);
    if (r && r->visible && r->rect.contains(p)) return w;
  }
  return 0;
}

}  // namespace platform
