#include "platform/ui/shell.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "platform/core/text.h"
#include "platform/raster/dc_basic.h"
#include "platform/ui/device.h"
#include "platform/ui/messages.h"
#include "platform/ui/shell_internal.h"
#include "platform/ui/window.h"
#include "platform/ui/window_internal.h"

extern char** environ;

namespace platform::shell {
namespace {

constexpr std::uint32_t kTopBarColor = 0x1F3A5F;
constexpr std::uint32_t kBottomBarColor = 0x2B2B2B;
constexpr std::uint32_t kBarTextColor = 0xFFFFFF;
constexpr std::uint32_t kGreyTextColor = 0x808080;
constexpr int kBarSeparatorGap = 8;

struct State {
  std::map<WindowHandle, SoftKeys> soft_keys;
  std::vector<MessageBoxRecord> boxes;
  MessageBoxMode box_mode = MessageBoxMode::kAuto;
  CursorKind cursor = CursorKind::kArrow;
  bool wait_cursor = false;
  int idle_resets = 0;
  std::set<WindowHandle> back_key;
  std::set<WindowHandle> done_button;
  int go_backs = 0;
  std::map<WindowHandle, std::vector<BarButton>> command_bars;
  struct Popup {
    WindowHandle window = 0;
    std::uint64_t command = 0;
    Point anchor;
    MenuCorner corner = MenuCorner::kBottomLeft;
  };
  std::vector<Popup> popups;  // asked for, not yet run
  bool home = false;          // went back; the home screen shows while no window is active
  int home_selected = 0;
};
State& state() {
  static auto* s = new State;
  return *s;
}

std::mutex g_opener_mutex;
std::string& opener() {
  static auto* s = new std::string("xdg-open");
  return *s;
}
// The addresses a headless host was asked to open (guarded by g_opener_mutex).
std::vector<std::u16string>& opened_urls() {
  static auto* v = new std::vector<std::u16string>();
  return *v;
}

void apply_cursor() {
  if (Host* h = current_host()) {
    h->set_cursor(state().wait_cursor ? CursorKind::kWait : state().cursor);
  }
}

int text_height() {
  return std::max(8, bar_height() * 11 / 20);
}

void request_popup(WindowHandle w, std::uint64_t command, Point anchor, MenuCorner corner) {
  state().popups.push_back(State::Popup{w, command, anchor, corner});
  post_message(w, msg::kShellPopup);
}

bool fire(WindowHandle w, std::uint32_t k) {
  auto it = state().soft_keys.find(w);
  if (it == state().soft_keys.end()) return false;
  const SoftKeys s = it->second;  // a copy: the command may change the keys
  bool left = k == key::kSoft1;
  const std::u16string& label = left ? s.left : s.right;
  bool enabled = left ? s.left_enabled : s.right_enabled;
  std::uint64_t command = left ? s.left_command : s.right_command;
  if (label.empty() || !enabled) return true;
  if (left ? s.left_popup : s.right_popup) {
    Rect bottom = bottom_bar_rect();
    int top = bottom.empty() ? screen_size().height : bottom.top;
    request_popup(w, command, Point{left ? 0 : screen_size().width, top},
                  left ? MenuCorner::kBottomLeft : MenuCorner::kBottomRight);
  } else {
    send_message(w, msg::kCommand, command, 0);
  }
  return true;
}

// The box's window: caption, text and one OK button; Return, Escape or a tap on OK closes it.
constexpr int kBoxMargin = 6;
constexpr std::uint64_t kBoxOkCommand = 1;
Rect ok_button(Size sz) {
  int h = std::max(16, text_height() + 6);
  return Rect::from_size(sz.width / 2 - 30, sz.height - h - kBoxMargin, 60, h);
}

// The text cut into lines that fit `width`: at spaces where possible, at "\n" always.
std::vector<std::u16string> wrap(const std::u16string& text, int width, int th) {
  std::vector<std::u16string> lines;
  std::u16string line;
  auto fits = [&](const std::u16string& t) { return BasicDC::text_width(t, th) <= width; };
  std::size_t i = 0;
  while (i <= text.size()) {
    std::size_t end = text.find_first_of(u" \n", i);
    if (end == std::u16string::npos) end = text.size();
    std::u16string word = text.substr(i, end - i);
    std::u16string joined = line.empty() ? word : line + u" " + word;
    if (!line.empty() && !fits(joined)) {
      lines.push_back(line);
      line = word;
    } else {
      line = joined;
    }
    // A word longer than the line is cut where it stops fitting.
    while (line.size() > 1 && !fits(line)) {
      std::size_t cut = line.size() - 1;
      while (cut > 1 && !fits(line.substr(0, cut))) --cut;
      lines.push_back(line.substr(0, cut));
      line = line.substr(cut);
    }
    if (end < text.size() && text[end] == u'\n') {
      lines.push_back(line);
      line.clear();
    }
    i = end + 1;
  }
  if (!line.empty() || lines.empty()) lines.push_back(line);
  return lines;
}

// Across the work area, less a margin, and centred in it.
Rect box_rect(const std::u16string& text) {
  Rect wa = work_area_rect();
  int th = text_height();
  int lines = static_cast<int>(wrap(text, wa.width() - 8 - 2 * kBoxMargin, th).size());
  int h = std::min(wa.height(), std::max(60, lines * (th + 3) + th + 30));
  return Rect::from_size(wa.left + 4, wa.top + (wa.height() - h) / 2, wa.width() - 8, h);
}

void home_choose(int index);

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
      if (text) {
        int y = kBoxMargin;
        for (const std::u16string& line : wrap(*text, sz.width - 2 * kBoxMargin, th)) {
          dc.draw_text(kBoxMargin, y, line, 0x000000, th);
          y += th + 3;
        }
      }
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
    case msg::kCommand:  // the "OK" soft key
      if (wparam == kBoxOkCommand) destroy_window(w);
      return 0;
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

namespace {

// A drop-down arrow: a small triangle pointing down, its top centred at (cx, top).
void draw_down_arrow(BasicDC& dc, int cx, int top, std::uint32_t color) {
  int n = std::max(3, bar_height() / 9);  // rows: the arrow grows with the bar
  for (int d = 0; d < n; ++d) {
    dc.fill_rect(Rect{cx - n + 1 + d, top + d, cx + n - d, top + d + 1}, color);
  }
}

constexpr std::uint32_t kHomeBack = 0xE8ECF2;
constexpr std::uint32_t kHomeText = 0x1F2A3A;
constexpr std::uint32_t kHomeSelected = 0x1F3A5F;

void draw_home(BasicDC& dc) {
  Rect wa = work_area_rect();
  dc.fill_rect(wa, kHomeBack);
  int th = text_height();
  std::vector<WindowHandle> entries = home_screen_entries();
  for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
    Rect row = home_screen_entry_rect(i);
    bool selected = i == state().home_selected;
    if (selected) dc.fill_rect(row, kHomeSelected);
    dc.set_clip(intersect(row, wa));
    dc.draw_text(row.left + 8, row.top + (row.height() - th) / 2, window_text(entries[i]),
                 selected ? kBarTextColor : kHomeText, th);
    dc.reset_clip();
  }
}

}  // namespace

void draw_bars(Bitmap& screen) {
  Rect top = top_bar_rect();
  BasicDC dc(screen);
  bool home = home_screen_shown();
  if (home) draw_home(dc);
  if (top.empty()) return;
  Rect bottom = bottom_bar_rect();
  int th = text_height();
  dc.fill_rect(top, kTopBarColor);
  WindowHandle fg = foreground_window();
  if (fg || home) {
    dc.set_clip(top);
    dc.draw_text(4, top.top + (top.height() - th) / 2, fg ? window_text(fg) : u"Home",
                 kBarTextColor, th);
    dc.reset_clip();
  }
  if (fg && done_button_shown(fg)) {
    Rect done = done_button_rect();
    dc.fill_rect(done, 0x2E5A8A);
    int dw = BasicDC::text_width(u"ok", th);
    dc.draw_text(done.left + (done.width() - dw) / 2, top.top + (top.height() - th) / 2, u"ok",
                 kBarTextColor, th);
  }
  dc.fill_rect(bottom, kBottomBarColor);
  std::vector<BarButton> buttons;
  if (fg && command_bar(fg, buttons)) {
    std::vector<Rect> rects = command_bar_rects(fg);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      const BarButton& b = buttons[i];
      const Rect& r = rects[i];
      std::uint32_t color = b.enabled ? kBarTextColor : kGreyTextColor;
      dc.fill_rect(r, 0x3A3A3A);
      int x = r.left + 4;
      internal::BarImage image;
      if (b.image >= 0 && internal::menu_bar_image(fg, b.image, image)) {
        internal::draw_image(screen, r, x, r.top + (r.height() - image.size) / 2, image, b.enabled);
        x += image.size + 4;
      }
      if (!b.text.empty()) {
        dc.set_clip(r);
        dc.draw_text(x + 2, bottom.top + (bottom.height() - th) / 2, b.text, color, th);
        dc.reset_clip();
      }
      if (b.popup) {
        int n = std::max(3, bar_height() / 9);
        draw_down_arrow(dc, r.right - n - 3, bottom.top + (bottom.height() - n) / 2, color);
      }
      if (b.separator_after && i + 1 < buttons.size()) {
        int sx = r.right + kBarSeparatorGap / 2;
        dc.fill_rect(Rect{sx, r.top + 2, sx + 1, r.bottom - 2}, 0x555555);
      }
    }
    return;
  }
  SoftKeys keys;
  if (fg && soft_keys(fg, keys)) {
    // A line between the two soft keys, as on the device.
    dc.fill_rect(Rect::from_size(bottom.width() / 2, bottom.top + 3, 1, bottom.height() - 6),
                 0x555555);
    int y = bottom.top + (bottom.height() - th) / 2;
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
    dc.reset_clip();
  }
}

bool handle_soft_key(WindowHandle foreground, std::uint32_t k, bool down) {
  if (down && close_popup_menu()) return true;
  if (!foreground || !is_enabled(foreground)) return false;
  SoftKeys unused;
  if (!soft_keys(foreground, unused)) return false;
  if (down) fire(foreground, k);
  return true;
}

bool handle_bar_press(Point p) {
  Rect top = top_bar_rect();
  Rect bottom = bottom_bar_rect();
  if (top.contains(p)) {
    WindowHandle fg = foreground_window();
    if (fg && is_enabled(fg) && done_button_shown(fg) && done_button_rect().contains(p)) {
      send_message(fg, msg::kCommand, kCommandDone, 0);
    }
    return true;
  }
  if (!bottom.contains(p)) {
    if (!home_screen_shown() || !work_area_rect().contains(p)) return false;
    std::vector<WindowHandle> entries = home_screen_entries();
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
      if (home_screen_entry_rect(i).contains(p)) home_choose(i);
    }
    return true;
  }
  WindowHandle fg = foreground_window();
  if (!fg || !is_enabled(fg)) return true;
  std::vector<BarButton> buttons;
  if (command_bar(fg, buttons)) {
    std::vector<Rect> rects = command_bar_rects(fg);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      if (!rects[i].contains(p) || !buttons[i].enabled) continue;
      if (buttons[i].popup) {
        request_popup(fg, buttons[i].command, Point{rects[i].left, bottom.top},
                      MenuCorner::kBottomLeft);
      } else {
        send_message(fg, msg::kCommand, buttons[i].command, 0);
      }
    }
    return true;
  }
  fire(fg, p.x < bottom.width() / 2 ? key::kSoft1 : key::kSoft2);
  return true;
}

void set_command_bar(WindowHandle w, const std::vector<BarButton>& buttons) {
  state().command_bars[w] = buttons;
  detail::mark_screen_dirty();
}

void clear_command_bar(WindowHandle w) {
  state().command_bars.erase(w);
  detail::mark_screen_dirty();
}

bool command_bar(WindowHandle w, std::vector<BarButton>& out) {
  auto it = state().command_bars.find(w);
  if (it == state().command_bars.end()) return false;
  out = it->second;
  return true;
}

std::vector<Rect> command_bar_rects(WindowHandle w) {
  std::vector<Rect> out;
  auto it = state().command_bars.find(w);
  Rect bottom = bottom_bar_rect();
  if (it == state().command_bars.end() || bottom.empty()) return out;
  int x = 2, th = text_height();
  for (const BarButton& b : it->second) {
    int width = 8;
    internal::BarImage image;
    bool has_image = b.image >= 0 && internal::menu_bar_image(w, b.image, image);
    if (has_image) width += image.size;
    if (!b.text.empty()) width += BasicDC::text_width(b.text, th) + (has_image ? 8 : 4);
    if (b.popup) width += 2 * std::max(3, bar_height() / 9) + 4;
    width = std::max(width, bottom.height() - 4);
    out.push_back(Rect::from_size(x, bottom.top + 2, width, bottom.height() - 4));
    x += width + (b.separator_after ? kBarSeparatorGap : 2);
  }
  return out;
}

void run_pending_popup() {
  State& s = state();
  if (s.popups.empty()) return;
  State::Popup p = s.popups.front();
  s.popups.erase(s.popups.begin());
  if (!is_window(p.window)) return;
  PopupMenu fresh;
  PopupMenu* menu = internal::menu_bar_popup(p.window, p.command);
  if (!menu) menu = &fresh;
  send_message(p.window, msg::kInitMenuPopup, reinterpret_cast<std::uint64_t>(menu),
               static_cast<std::int64_t>(p.command));
  // The window may have dropped its bar while filling: the items go with the menu.
  menu = internal::menu_bar_popup(p.window, p.command);
  if (!menu) menu = &fresh;
  if (menu->items.empty() || !is_window(p.window)) return;
  std::vector<MenuItem> items = menu->items;  // the window may change the bar while it shows
  std::uint64_t chosen = track_popup_menu(p.window, items, p.anchor, p.corner);
  if (chosen != 0 && is_window(p.window)) send_message(p.window, msg::kCommand, chosen, 0);
}

void message_box(WindowHandle owner, const std::u16string& caption, const std::u16string& text) {
  State& s = state();
  s.boxes.push_back(MessageBoxRecord{owner, caption, text});
  Host* host = current_host();
  if (s.box_mode == MessageBoxMode::kAuto && (!host || host->headless())) {
    std::fprintf(stderr, "message box: %s: %s\n", utf16_to_utf8(caption).c_str(),
                 utf16_to_utf8(text).c_str());
    return;
  }
  if (!class_registered(kMessageBoxClass)) {
    register_class(WindowClass{kMessageBoxClass, box_proc, 0, nullptr});
  }
  bool owner_was_enabled = owner && is_enabled(owner);
  if (owner_was_enabled) enable_window(owner, false);
  CreateParams p;
  p.class_name = kMessageBoxClass;
  p.title = caption;
  p.style = kStylePopup;
  p.owner = owner;
  p.rect = box_rect(text);
  WindowHandle box = create_window(p);
  std::u16string body = text;
  if (box) {
    set_window_user_data(box, &body);
    set_soft_keys(box, SoftKeys{u"OK", u"", kBoxOkCommand, 0});
    show_window(box, true);
  }
  Message m;
  while (is_window(box)) {
    if (!get_message(m)) {
      post_quit_message(static_cast<int>(m.wparam));  // for the loop that runs the program
      destroy_window(box);
      break;
    }
    translate_message(m);
    dispatch_message(m);
  }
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
  if (url.empty() || url[0] == u'-') return false;
  std::string u8 = utf16_to_utf8(url);
  if (u8.find('\0') != std::string::npos) return false;
  std::string program;
  {
    std::lock_guard lock(g_opener_mutex);
    Host* host = current_host();
    if (!host || host->headless()) {
      // Headless and scripted runs start no browser: the address is only reported.
      opened_urls().push_back(url);
      std::fprintf(stderr, "open url: %s\n", u8.c_str());
      return true;
    }
    program = opener();
  }
  char* argv[] = {program.data(), u8.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  // Reaped in the background so no zombie stays; the opener's status does not matter.
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  return true;
}

std::vector<std::u16string> opened_url_records() {
  std::lock_guard lock(g_opener_mutex);
  return opened_urls();
}

void set_url_opener(const std::string& program) {
  std::lock_guard lock(g_opener_mutex);
  opener() = program.empty() ? "xdg-open" : program;
}

void set_back_key_reporting(WindowHandle w, bool report) {
  if (report) {
    state().back_key.insert(w);
  } else {
    state().back_key.erase(w);
  }
}
bool back_key_reported(WindowHandle w) {
  return state().back_key.count(w) > 0;
}

void set_done_button(WindowHandle w, bool shown) {
  if (shown) {
    state().done_button.insert(w);
  } else {
    state().done_button.erase(w);
  }
  detail::mark_screen_dirty();
}
bool done_button_shown(WindowHandle w) {
  return state().done_button.count(w) > 0;
}
Rect done_button_rect() {
  Rect top = top_bar_rect();
  int w = std::max(24, top.height() * 3 / 2);
  return top.empty() ? Rect{} : Rect{top.right - w, top.top, top.right, top.bottom};
}

void go_back() {
  ++state().go_backs;
  WindowHandle fg = foreground_window();
  if (fg) send_window_to_back(fg);
  state().home = true;
  state().home_selected = 0;
  detail::mark_screen_dirty();
}

bool home_screen_shown() {
  State& s = state();
  if (s.home && foreground_window() != 0) s.home = false;  // a window came back
  return s.home;
}

std::vector<WindowHandle> home_screen_entries() {
  std::vector<WindowHandle> out;
  for (WindowHandle w : top_level_windows()) {
    if (is_visible(w) && window_owner(w) == 0 && !(window_style(w) & kStylePopup) &&
        !window_text(w).empty() && class_name(w) != kPopupMenuClass &&
        class_name(w) != kMessageBoxClass) {
      out.push_back(w);
    }
  }
  return out;
}

Rect home_screen_entry_rect(int index) {
  Rect wa = work_area_rect();
  int h = text_height() + 12;
  return Rect::from_size(wa.left + 4, wa.top + 4 + index * (h + 2), wa.width() - 8, h);
}

namespace {
void home_choose(int index) {
  std::vector<WindowHandle> entries = home_screen_entries();
  if (index < 0 || index >= static_cast<int>(entries.size())) return;
  state().home = false;
  detail::mark_screen_dirty();
  if (is_enabled(entries[index])) set_foreground_window(entries[index]);
}
}  // namespace

bool handle_home_key(std::uint32_t k, bool down) {
  if (!home_screen_shown()) return false;
  if (!down) return true;
  State& s = state();
  int n = static_cast<int>(home_screen_entries().size());
  if (n > 0 && (k == key::kUp || k == key::kDown)) {
    s.home_selected = (std::clamp(s.home_selected, 0, n - 1) + (k == key::kDown ? 1 : n - 1)) % n;
    detail::mark_screen_dirty();
  } else if (k == key::kReturn) {
    home_choose(std::clamp(s.home_selected, 0, std::max(0, n - 1)));
  }
  return true;
}

void screen_rotated() {
  // As the devices do: a menu laid out for the old screen is closed, not moved.
  close_popup_menu();
  for (WindowHandle w : top_level_windows()) {
    if (class_name(w) != kMessageBoxClass) continue;
    auto* text = static_cast<const std::u16string*>(window_user_data(w));
    Rect r = box_rect(text ? *text : std::u16string());
    move_window(w, r);
    invalidate_rect(w);
  }
  detail::mark_screen_dirty();
}
int go_back_count() {
  return state().go_backs;
}

void forget_window(WindowHandle w) {
  State& s = state();
  s.soft_keys.erase(w);
  s.command_bars.erase(w);
  s.back_key.erase(w);
  s.done_button.erase(w);
  internal::forget_menu_bars(w);
}

void reset_shell() {
  State& s = state();
  s.back_key.clear();
  s.done_button.clear();
  s.command_bars.clear();
  s.popups.clear();
  s.go_backs = 0;
  s.home = false;
  s.home_selected = 0;
  internal::reset_menu_bars();
  set_menu_chooser(nullptr);
  s.soft_keys.clear();
  s.boxes.clear();
  {
    std::lock_guard lock(g_opener_mutex);
    opened_urls().clear();
  }
  s.box_mode = MessageBoxMode::kAuto;
  s.cursor = CursorKind::kArrow;
  s.wait_cursor = false;
  s.idle_resets = 0;
}

}  // namespace platform::shell
