/*
 * Draws the two screen bars, turns soft-key presses and bar taps into commands for the foreground
 * window, runs modal message boxes, and tracks the cursor and idle resets. These share one State
 * object without a lock; the URL opener's name is kept apart under a mutex. A window's soft keys
 * go into a table, the bars are painted from it, and a key or tap looks up the same entry to send
 * its command.
 */
#include "platform/shell.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

#include "platform/device.h"
#include "platform/messages.h"
#include "platform/raster/dc_basic.h"
#include "platform/utf.h"
#include "platform/window.h"
#include "platform/window_internal.h"

extern char** environ;

namespace platform::shell {
namespace {

constexpr std::uint32_t kTopBarColor = 0x1F3A5F;
constexpr std::uint32_t kBottomBarColor = 0x2B2B2B;
constexpr std::uint32_t kBarTextColor = 0xFFFFFF;
constexpr std::uint32_t kGreyTextColor = 0x808080;

struct State {
  std::map<WindowHandle, SoftKeys> soft_keys;
  std::vector<MessageBoxRecord> boxes;
  MessageBoxMode box_mode = MessageBoxMode::kAuto;
  CursorKind cursor = CursorKind::kArrow;
  bool wait_cursor = false;
  int idle_resets = 0;
  std::uint32_t pressed_soft_key = 0;
};
// Allocated once and never deleted, so code that runs during static destruction can still use it.
State& state() {
  static auto* s = new State;
  return *s;
}

std::mutex g_opener_mutex;
std::string& opener() {
  static auto* s = new std::string("xdg-open");
  return *s;
}

// The wait cursor hides the chosen one without replacing it, so turning it off brings that back.
void apply_cursor() {
  if (Host* h = current_host()) {
    h->set_cursor(state().wait_cursor ? CursorKind::kWait : state().cursor);
  }
}

// Eleven twentieths of the bar, at least 8: a bar of 26 gives 14, and a screen without bars gives
// 8.
int text_height() {
  return std::max(8, bar_height() * 11 / 20);
}

// The result says whether the window has soft keys, not whether a command was sent. The entry is
// not read after send_message, so the handler may replace or clear it.
bool fire(WindowHandle w, std::uint32_t k) {
  auto it = state().soft_keys.find(w);
  if (it == state().soft_keys.end()) return false;
  const SoftKeys& s = it->second;
  bool left = k == key::kSoft1;
  const std::u16string& label = left ? s.left : s.right;
  bool enabled = left ? s.left_enabled : s.right_enabled;
  std::uint64_t command = left ? s.left_command : s.right_command;
  if (!label.empty() && enabled) send_message(w, msg::kCommand, command, 0);
  return true;
}

// The box's window: caption, text and one OK button; Return, Escape or a tap on OK closes it.
constexpr int kBoxMargin = 6;
// Painting and tap handling both call this, so the drawn button and the active area match. With
// text 14 high, a 200 by 60 box gives the rectangle (70, 34) to (130, 54).
Rect ok_button(Size sz) {
  int h = std::max(16, text_height() + 6);
  return Rect::from_size(sz.width / 2 - 30, sz.height - h - kBoxMargin, 60, h);
}

std::int64_t box_proc(WindowHandle w, std::uint32_t id, std::uint64_t wparam, std::int64_t lparam) {
  switch (id) {
    case msg::kPaint: {
      PaintInfo info;
      if (!begin_paint(w, info)) return 0;
      Size sz = client_size(w);
      BasicDC dc(*info.surface);
      dc.fill_rect(Rect{0, 0, sz.width, sz.height}, 0xFFFFFF);
      dc.frame_rect(Rect{0, 0, sz.width, sz.height}, 0x000000);
      auto* text = static_cast<const std::u16string*>(window_user_data(w));
      int th = text_height();
      if (text) dc.draw_text(kBoxMargin, kBoxMargin, *text, 0x000000, th);
      Rect ok = ok_button(sz);
      dc.fill_rect(ok, 0xDDDDDD);
      dc.frame_rect(ok, 0x000000);
      int tw = BasicDC::text_width(u"OK", th);
      dc.draw_text(ok.left + (ok.width() - tw) / 2, ok.top + 3, u"OK", 0x000000, th);
      end_paint(w, info);
      return 0;
    }
    case msg::kKeyDown:
      if (wparam == key::kReturn || wparam == key::kEscape || wparam == key::kSpace) {
        destroy_window(w);
      }
      return 0;
    case msg::kPointerUp: {
      if (ok_button(client_size(w)).contains(unpack_point(lparam))) destroy_window(w);
      return 0;
    }
    default:
      return default_window_proc(w, id, wparam, lparam);
  }
}

}  // namespace

void set_soft_keys(WindowHandle w, const SoftKeys& keys) {
  state().soft_keys[w] = keys;
  detail::mark_screen_dirty();
}

void clear_soft_keys(WindowHandle w) {
  state().soft_keys.erase(w);
  detail::mark_screen_dirty();
}

bool soft_keys(WindowHandle w, SoftKeys& out) {
  auto it = state().soft_keys.find(w);
  if (it == state().soft_keys.end()) return false;
  out = it->second;
  return true;
}

Rect top_bar_rect() {
  int c = bar_height();
  return c > 0 ? Rect{0, 0, screen_size().width, c} : Rect{};
}

Rect bottom_bar_rect() {
  int c = bar_height();
  Size s = screen_size();
  return c > 0 ? Rect{0, s.height - c, s.width, s.height} : Rect{};
}

void draw_bars(Bitmap& screen) {
  Rect top = top_bar_rect();
  if (top.empty()) return;
  Rect bottom = bottom_bar_rect();
  BasicDC dc(screen);
  int th = text_height();
  dc.fill_rect(top, kTopBarColor);
  WindowHandle fg = foreground_window();
  if (fg) {
    dc.set_clip(top);
    dc.draw_text(4, top.top + (top.height() - th) / 2, window_text(fg), kBarTextColor, th);
    // The bottom bar lies outside the top bar's clip, so without this its fill would be lost.
    dc.reset_clip();
  }
  dc.fill_rect(bottom, kBottomBarColor);
  // A line between the two soft keys, as on the device.
  dc.fill_rect(Rect::from_size(bottom.width() / 2, bottom.top + 3, 1, bottom.height() - 6),
               0x555555);
  SoftKeys keys;
  if (fg && soft_keys(fg, keys)) {
    int y = bottom.top + (bottom.height() - th) / 2;
    // On a 240-wide screen the left half covers columns 0 to 119, the line is at 120 and the right
    // half starts at 121. Each clip keeps a long label out of the other half.
    Rect half_left{0, bottom.top, bottom.width() / 2, bottom.bottom};
    Rect half_right{bottom.width() / 2 + 1, bottom.top, bottom.right, bottom.bottom};
    dc.set_clip(half_left);
    int lw = BasicDC::text_width(keys.left, th);
    dc.draw_text((half_left.width() - lw) / 2, y, keys.left,
                 keys.left_enabled ? kBarTextColor : kGreyTextColor, th);
    dc.set_clip(half_right);
    int rw = BasicDC::text_width(keys.right, th);
    dc.draw_text(half_right.left + (half_right.width() - rw) / 2, y, keys.right,
                 keys.right_enabled ? kBarTextColor : kGreyTextColor, th);
  }
}

// Both press and release are reported as handled, but only the press sends a command.
bool handle_soft_key(WindowHandle foreground, std::uint32_t k, bool down) {
  if (!foreground || !is_enabled(foreground)) return false;
  SoftKeys unused;
  if (!soft_keys(foreground, unused)) return false;
  if (down) fire(foreground, k);
  return true;
}

// True means the point lies on a bar, even if nothing was sent. A tap on the dividing column goes
// to the right key.
bool handle_bar_press(Point p) {
  Rect top = top_bar_rect();
  Rect bottom = bottom_bar_rect();
  if (top.contains(p)) return true;
  if (!bottom.contains(p)) return false;
  WindowHandle fg = foreground_window();
  if (fg && is_enabled(fg)) fire(fg, p.x < bottom.width() / 2 ? key::kSoft1 : key::kSoft2);
  return true;
}

void message_box(WindowHandle owner, const std::u16string& caption, const std::u16string& text) {
  State& s = state();
  // Recorded before the mode is looked at, so boxes that are only printed are listed too.
  s.boxes.push_back(MessageBoxRecord{owner, caption, text});
  Host* host = current_host();
  if (s.box_mode == MessageBoxMode::kAuto && (!host || host->headless())) {
    std::fprintf(stderr, "message box: %s: %s\n", to_utf8(caption).c_str(), to_utf8(text).c_str());
    return;
  }
  if (!class_registered(kMessageBoxClass)) {
    register_class(WindowClass{kMessageBoxClass, box_proc, 0, nullptr});
  }
  // Remembered so that only the call that disabled the owner enables it again; a second box for
  // the same owner finds it disabled and leaves it so.
  bool owner_was_enabled = owner && is_enabled(owner);
  if (owner_was_enabled) enable_window(owner, false);
  Rect wa = work_area_rect();
  int h = std::min(wa.height(), std::max(60, text_height() * 2 + 30));
  CreateParams p;
  p.class_name = kMessageBoxClass;
  p.title = caption;
  p.style = kStylePopup;
  p.owner = owner;
  p.rect = Rect::from_size(wa.left + 4, wa.top + (wa.height() - h) / 2, wa.width() - 8, h);
  WindowHandle box = create_window(p);
  // The window keeps only a pointer to this copy, which box_proc reads when painting, so it must
  // live until the loop below has ended.
  std::u16string body = text;
  if (box) {
    set_window_user_data(box, &body);
    show_window(box, true);
  }
  Message m;
  while (is_window(box)) {
    // On quit the box is destroyed here, before body goes out of scope.
    if (!get_message(m)) {
      post_quit_message(static_cast<int>(m.wparam));  // for the loop that runs the program
      destroy_window(box);
      break;
    }
    translate_message(m);
    dispatch_message(m);
  }
  // The owner may have been destroyed while the loop ran. Enabling comes first, as the activation
  // below requires it.
  if (owner_was_enabled && is_window(owner)) enable_window(owner, true);
  // A nested box leaves its owner disabled under the outer box, which keeps the activation.
  if (is_window(owner) && is_visible(owner) && is_enabled(owner)) set_foreground_window(owner);
}

std::vector<MessageBoxRecord> message_box_records() {
  return state().boxes;
}
void set_message_box_mode(MessageBoxMode mode) {
  state().box_mode = mode;
}

void set_cursor(CursorKind kind) {
  state().cursor = kind;
  apply_cursor();
}

void show_wait_cursor(bool on) {
  state().wait_cursor = on;
  apply_cursor();
}

CursorKind current_cursor() {
  return state().wait_cursor ? CursorKind::kWait : state().cursor;
}

void reset_idle_timer() {
  ++state().idle_resets;
  if (Host* h = current_host()) h->hold_off_idle();
}

int idle_timer_resets() {
  return state().idle_resets;
}

bool open_url(const std::u16string& url) {
  // A leading dash would be read by the opener as an option, and an embedded NUL would cut the
  // argument short.
  if (url.empty() || url[0] == u'-') return false;
  std::string u8 = to_utf8(url);
  if (u8.find('\0') != std::string::npos) return false;
  std::string program;
  {
    std::lock_guard lock(g_opener_mutex);
    program = opener();
  }
  char* argv[] = {program.data(), u8.data(), nullptr};
  pid_t pid = 0;
  // No shell is involved, so the address needs no quoting. True means only that a process was
  // started.
  if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  // Reaped in the background so no zombie stays; the opener's status does not matter.
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  return true;
}

void set_url_opener(const std::string& program) {
  std::lock_guard lock(g_opener_mutex);
  opener() = program.empty() ? "xdg-open" : program;
}

// The URL opener lives outside State and keeps its value.
void reset_shell() {
  State& s = state();
  s.soft_keys.clear();
  s.boxes.clear();
  s.box_mode = MessageBoxMode::kAuto;
  s.cursor = CursorKind::kArrow;
  s.wait_cursor = false;
  s.idle_resets = 0;
}

}  // namespace platform::shell
