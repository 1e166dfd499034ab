// The shell: the top and bottom bars, soft keys, command bars, Back and Done.
#include "platform/ui/shell.h"

#include <algorithm>
#include <map>

#include "platform/raster/dc.h"
#include "platform/ui/device.h"
#include "platform/ui/messages.h"
#include "platform/ui/shell_internal.h"
#include "platform/ui/window.h"
#include "platform/ui/window_internal.h"

namespace platform::shell {

using namespace internal;

namespace internal {

ShellState& shell_state() {
  // Allocated once and never freed, so code that runs during static destruction can still reach
  // it.
  static auto* s = new ShellState;
  return *s;
}

int text_height() {
  // A 26-pixel bar gives 26 * 11 / 20 = 14; without bars the minimum of 8 applies.
  return std::max(8, bar_height() * 11 / 20);
}

}  // namespace internal

namespace {

constexpr std::uint32_t kTopBarColor = 0x1F3A5F;
constexpr std::uint32_t kBottomBarColor = 0x2B2B2B;
constexpr std::uint32_t kGreyTextColor = 0x808080;
constexpr int kBarSeparatorGap = 8;
// The pop-up of the command bar's overflow button: no command of a menu-bar record.
constexpr std::uint64_t kOverflowCommand = ~std::uint64_t{0};

// The message carries nothing but the window, so the rest waits in the queue, where
// run_pending_popup() takes the oldest request first.
void request_popup(WindowHandle w, std::uint64_t command, Point anchor, MenuCorner corner) {
  shell_state().popups.push_back(ShellState::Popup{w, command, anchor, corner});
  post_message(w, msg::kShellPopup);
}

// Runs the left soft key for kSoft1 and the right one for any other key. True means that the
// window has soft keys, even if the one pressed is blank or disabled and nothing happens; false
// means that it has none.
bool fire(WindowHandle w, std::uint32_t k) {
  auto it = shell_state().soft_keys.find(w);
  if (it == shell_state().soft_keys.end()) return false;
  const SoftKeys s = it->second;  // a copy: the command may change the keys
  bool left = k == key::kSoft1;
  const std::u16string& label = left ? s.left : s.right;
  bool enabled = left ? s.left_enabled : s.right_enabled;
  std::uint64_t command = left ? s.left_command : s.right_command;
  if (label.empty() || !enabled) return true;
  if (left ? s.left_popup : s.right_popup) {
    Rect bottom = bottom_bar_rect();
    // The pop-up is anchored at the bar's upper edge, or at the bottom of the screen when the
    // device has no bars.
    int top = bottom.empty() ? screen_size().height : bottom.top;
    request_popup(w, command, Point{left ? 0 : screen_size().width, top},
                  left ? MenuCorner::kBottomLeft : MenuCorner::kBottomRight);
  } else {
    send_message(w, msg::kCommand, command, 0);
  }
  return true;
}

}  // namespace

void set_soft_keys(WindowHandle w, const SoftKeys& keys) {
  shell_state().soft_keys[w] = keys;
  detail::mark_screen_dirty();
}

void clear_soft_keys(WindowHandle w) {
  shell_state().soft_keys.erase(w);
  detail::mark_screen_dirty();
}

// When the window has no soft keys, `out` is left as it was.
bool soft_keys(WindowHandle w, SoftKeys& out) {
  auto it = shell_state().soft_keys.find(w);
  if (it == shell_state().soft_keys.end()) return false;
  out = it->second;
  return true;
}

Rect top_bar_rect() {
  int c = bar_height();
  // A bar height of 0 gives an empty rectangle, which the callers take as having no bar.
  return c > 0 ? Rect{0, 0, screen_size().width, c} : Rect{};
}

Rect bottom_bar_rect() {
  int c = bar_height();
  Size s = screen_size();
  return c > 0 ? Rect{0, s.height - c, s.width, s.height} : Rect{};
}

namespace {

// A drop-down arrow: a small triangle pointing down, its top centred at (cx, top).
void draw_down_arrow(DrawContext& dc, int cx, int top, std::uint32_t color) {
  int n = std::max(3, bar_height() / 9);  // rows: the arrow grows with the bar
  for (int d = 0; d < n; ++d) {
    // Each row is two pixels narrower than the one above: with n = 3 the rows are 5, 3 and 1
    // pixels wide, all centred on cx.
    dc.fill_rect(Rect{cx - n + 1 + d, top + d, cx + n - d, top + d + 1}, color);
  }
}

}  // namespace

// Drops one UTF-16 unit at a time from the end and measures again with the ellipsis added. If not
// even the ellipsis fits, it is returned alone, so the result can be wider than `width` and
// callers still need a clip.
std::u16string shorten_with_ellipsis(std::u16string_view text, int width, int pixel_height) {
  if (DrawContext::text_width(text, pixel_height) <= width) return std::u16string(text);
  std::size_t n = text.size();
  std::u16string out;
  for (;;) {
    // Never between the two halves of a surrogate pair.
    if (n > 0 && text[n - 1] >= 0xD800 && text[n - 1] < 0xDC00) --n;
    out.assign(text.substr(0, n));
    out += u'\u2026';
    if (n == 0 || DrawContext::text_width(out, pixel_height) <= width) return out;
    --n;
  }
}

// Paints the home screen first, then the top bar, then the bottom bar with either the command bar
// or the soft keys of the foreground window. The command bar wins when a window has both, and
// handle_bar_press() keeps the same priority so that a press hits what is drawn.
void draw_bars(Bitmap& screen) {
  Rect top = top_bar_rect();
  DrawContext dc(screen);
  bool home = home_screen_shown();
  if (home) draw_home(dc);
  // The home screen does not depend on the bars, so it is already drawn when a device without bars
  // stops here.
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
  // Drawn after the title, whose clip is the whole bar, so that a long title runs under the button
  // and not over it.
  if (fg && done_button_shown(fg)) {
    Rect done = done_button_rect();
    dc.fill_rect(done, 0x2E5A8A);
    int dw = DrawContext::text_width(u"ok", th);
    dc.draw_text(done.left + (done.width() - dw) / 2, top.top + (top.height() - th) / 2, u"ok",
                 kBarTextColor, th);
  }
  dc.fill_rect(bottom, kBottomBarColor);
  std::vector<BarButton> buttons;
  if (fg && command_bar(fg, buttons)) {
    // One rectangle per button in the same order, so both lists share an index.
    std::vector<Rect> rects = command_bar_rects(fg);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      const BarButton& b = buttons[i];
      const Rect& r = rects[i];
      if (r.empty()) continue;  // in the overflow drop-down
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
      // No line is drawn when the next button went to the overflow drop-down, as it would separate
      // nothing.
      if (b.separator_after && i + 1 < buttons.size() && !rects[i + 1].empty()) {
        int sx = r.right + kBarSeparatorGap / 2;
        dc.fill_rect(Rect{sx, r.top + 2, sx + 1, r.bottom - 2}, 0x555555);
      }
    }
    const Rect more = command_bar_overflow_rect(fg);
    if (!more.empty()) {
      dc.fill_rect(more, 0x3A3A3A);
      int n = std::max(3, bar_height() / 9);
      draw_down_arrow(dc, (more.left + more.right) / 2, bottom.top + (bottom.height() - n) / 2,
                      kBarTextColor);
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
    // A label wider than its half keeps its start and ends in an ellipsis.
    const int room = std::max(0, half_left.width() - 4);
    // Both labels use the left half's room. On a 240-pixel bar the halves are 120 and 119 pixels
    // wide because of the line between them, and the room of 116 fits either.
    const std::u16string left = shorten_with_ellipsis(keys.left, room, th);
    const std::u16string right = shorten_with_ellipsis(keys.right, room, th);
    dc.set_clip(half_left);
    int lw = DrawContext::text_width(left, th);
    dc.draw_text((half_left.width() - lw) / 2, y, left,
                 keys.left_enabled ? kBarTextColor : kGreyTextColor, th);
    dc.set_clip(half_right);
    int rw = DrawContext::text_width(right, th);
    dc.draw_text(half_right.left + (half_right.width() - rw) / 2, y, right,
                 keys.right_enabled ? kBarTextColor : kGreyTextColor, th);
    dc.reset_clip();
  }
}

// True means that the key is used up. A press that closes an open menu does nothing else. For an
// enabled window with soft keys the release is used up too, though just the press acts, so the
// caller does not see half of a key stroke.
bool handle_soft_key(WindowHandle foreground, std::uint32_t k, bool down) {
  if (down && close_popup_menu()) return true;
  if (!foreground || !is_enabled(foreground)) return false;
  SoftKeys unused;
  if (!soft_keys(foreground, unused)) return false;
  if (down) fire(foreground, k);
  return true;
}

// True means that the press is used up. The bars swallow every press on them, also on an empty
// spot or with a disabled foreground window, so it does not reach a window underneath. A press in
// the work area is taken while the home screen shows.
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
  // Still used up: the bar belongs to the shell even when no window can answer.
  if (!fg || !is_enabled(fg)) return true;
  std::vector<BarButton> buttons;
  if (command_bar(fg, buttons)) {
    // Buttons and rectangles are local copies, so a command handler may replace the bar while the
    // loop below still runs.
    std::vector<Rect> rects = command_bar_rects(fg);
    const Rect more = command_bar_overflow_rect(fg);
    if (more.contains(p)) {
      request_popup(fg, kOverflowCommand, Point{more.right, bottom.top}, MenuCorner::kBottomRight);
      return true;
    }
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      // Buttons in the overflow drop-down have empty rectangles and cannot be hit here.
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
  // On a 240-pixel bar x = 0 to 119 is the left key; the dividing line at 120 counts as the right
  // one.
  fire(fg, p.x < bottom.width() / 2 ? key::kSoft1 : key::kSoft2);
  return true;
}

void set_command_bar(WindowHandle w, const std::vector<BarButton>& buttons) {
  shell_state().command_bars[w] = buttons;
  detail::mark_screen_dirty();
}

void clear_command_bar(WindowHandle w) {
  shell_state().command_bars.erase(w);
  detail::mark_screen_dirty();
}

bool command_bar(WindowHandle w, std::vector<BarButton>& out) {
  auto it = shell_state().command_bars.find(w);
  if (it == shell_state().command_bars.end()) return false;
  out = it->second;
  return true;
}

// Lays the buttons out from left to right and returns one rectangle per button, empty for those
// that do not fit, so that indexes match the button list. The list is empty when the window has no
// command bar or the device no bars. Drawing, hit testing and the overflow menu all use this
// layout and so agree.
std::vector<Rect> command_bar_rects(WindowHandle w) {
  std::vector<Rect> out;
  auto it = shell_state().command_bars.find(w);
  Rect bottom = bottom_bar_rect();
  if (it == shell_state().command_bars.end() || bottom.empty()) return out;
  int x = 2, th = text_height();
  for (const BarButton& b : it->second) {
    int width = 8;
    internal::BarImage image;
    bool has_image = b.image >= 0 && internal::menu_bar_image(w, b.image, image);
    if (has_image) width += image.size;
    // Without an image or arrow, a text 30 pixels wide gives 8 + 30 + 4 = 42; the first button
    // then starts at x = 2 and the next at 46, or at 52 after a separator.
    if (!b.text.empty()) width += DrawContext::text_width(b.text, th) + (has_image ? 8 : 4);
    if (b.popup) width += 2 * std::max(3, bar_height() / 9) + 4;
    // At least as wide as it is high, so short labels still leave a square to press.
    width = std::max(width, bottom.height() - 4);
    out.push_back(Rect::from_size(x, bottom.top + 2, width, bottom.height() - 4));
    x += width + (b.separator_after ? kBarSeparatorGap : 2);
  }
  // What does not fit leaves room for the overflow button at the right end.
  if (!out.empty() && out.back().right > bottom.right - 2) {
    // With a 240-pixel screen and 26-pixel bars the limit is 240 - 2 - 22 - 2 = 214, and the
    // overflow button takes 216 to 238. Right edges grow along the row, so once one button is
    // dropped the later ones are too. A button that ends between 214 and 238 is dropped as well,
    // to make that room.
    const int limit = bottom.right - 2 - (bottom.height() - 4) - 2;
    for (Rect& r : out) {
      if (r.right > limit) r = Rect{};
    }
  }
  return out;
}

Rect command_bar_overflow_rect(WindowHandle w) {
  const std::vector<Rect> rects = command_bar_rects(w);
  // An empty rectangle is how command_bar_rects() marks a button without room, so no separate
  // overflow flag has to be kept in step.
  const bool overflow =
      std::any_of(rects.begin(), rects.end(), [](const Rect& r) { return r.empty(); });
  if (!overflow) return Rect{};
  const Rect bottom = bottom_bar_rect();
  const int side = bottom.height() - 4;
  return Rect::from_size(bottom.right - 2 - side, bottom.top + 2, side, side);
}

namespace {

// The overflow drop-down: one entry per button the bar has no room for. A drop-down button's
// entry opens that button's own drop-down once chosen.
void run_overflow_popup(WindowHandle w, Point anchor, MenuCorner corner) {
  std::vector<BarButton> buttons;
  if (!command_bar(w, buttons)) return;
  const std::vector<Rect> rects = command_bar_rects(w);
  std::vector<MenuItem> items;
  for (std::size_t i = 0; i < buttons.size() && i < rects.size(); ++i) {
    // What has a rectangle is already on the bar.
    if (!rects[i].empty()) continue;
    MenuItem item;
    item.text = buttons[i].text;
    item.command = buttons[i].command;
    item.enabled = buttons[i].enabled;
    items.push_back(item);
  }
  if (items.empty()) return;
  const std::uint64_t chosen = track_popup_menu(w, items, anchor, corner);
  // 0 means that nothing was chosen. The window may have been destroyed while the menu was up, so
  // it is checked again before it gets a message.
  if (chosen == 0 || !is_window(w)) return;
  // Searches the copy taken before the menu opened, so the choice means what the user saw even if
  // the bar has changed since.
  for (const BarButton& b : buttons) {
    if (b.command != chosen) continue;
    if (b.popup) {
      // Goes through the queue again, so the button's own pop-up opens from a later message, after
      // this one has returned, and is filled by kInitMenuPopup like any other.
      request_popup(w, b.command, anchor, corner);
    } else {
      send_message(w, msg::kCommand, chosen, 0);
    }
    return;
  }
}

}  // namespace

// Handles one queued request per call: the window fills the menu on kInitMenuPopup, the menu is
// tracked, and the choice goes back as kCommand. Each of these steps can run window code, so the
// window is checked again after each.
void run_pending_popup() {
  ShellState& s = shell_state();
  if (s.popups.empty()) return;
  ShellState::Popup p = s.popups.front();
  // Removed before anything runs, because the handlers called below may queue more requests or
  // come back here.
  s.popups.erase(s.popups.begin());
  if (!is_window(p.window)) return;
  if (p.command == kOverflowCommand) {
    run_overflow_popup(p.window, p.anchor, p.corner);
    return;
  }
  PopupMenu fresh;
  PopupMenu* menu = internal::menu_bar_popup(p.window, p.command);
  // A button without a stored menu gets an empty temporary one, which the window can still fill.
  if (!menu) menu = &fresh;
  // The handle is the menu's address, and the window adds its items through it in place.
  send_message(p.window, msg::kInitMenuPopup, reinterpret_cast<std::uint64_t>(menu),
               static_cast<std::int64_t>(p.command));
  // The window may have dropped its bar while filling: the items go with the menu.
  menu = internal::menu_bar_popup(p.window, p.command);
  if (!menu) menu = &fresh;
  // A menu left empty is not shown, and no command follows.
  if (menu->items.empty() || !is_window(p.window)) return;
  std::vector<MenuItem> items = menu->items;  // the window may change the bar while it shows
  std::uint64_t chosen = track_popup_menu(p.window, items, p.anchor, p.corner);
  if (chosen != 0 && is_window(p.window)) send_message(p.window, msg::kCommand, chosen, 0);
}

void set_back_key_reporting(WindowHandle w, bool report) {
  if (report) {
    shell_state().back_key.insert(w);
  } else {
    shell_state().back_key.erase(w);
  }
}
bool back_key_reported(WindowHandle w) {
  return shell_state().back_key.count(w) > 0;
}

void set_done_button(WindowHandle w, bool shown) {
  if (shown) {
    shell_state().done_button.insert(w);
  } else {
    shell_state().done_button.erase(w);
  }
  detail::mark_screen_dirty();
}
bool done_button_shown(WindowHandle w) {
  return shell_state().done_button.count(w) > 0;
}
Rect done_button_rect() {
  Rect top = top_bar_rect();
  // One and a half times the bar's height: 26 gives 39, so on a 240-pixel screen the button spans
  // x = 201 to 240.
  int w = std::max(24, top.height() * 3 / 2);
  return top.empty() ? Rect{} : Rect{top.right - w, top.top, top.right, top.bottom};
}

void go_back() {
  // Counted even when there is no foreground window to send back.
  ++shell_state().go_backs;
  WindowHandle fg = foreground_window();
  // The window is not asked to close; it keeps running behind the home screen, whose selection
  // starts again at the first entry.
  if (fg) send_window_to_back(fg);
  shell_state().home = true;
  shell_state().home_selected = 0;
  detail::mark_screen_dirty();
}

void screen_rotated() {
  // As the devices do: a menu laid out for the old screen is closed, not moved.
  close_popup_menu();
  for (WindowHandle w : top_level_windows()) {
    // Message boxes are placed by the shell, so they are laid out again here; other windows learn
    // of the new size from the settings change that rotate_screen() sends afterwards.
    if (class_name(w) != kMessageBoxClass) continue;
    // A message box keeps a pointer to its text as user data, and its size is worked out from that
    // text.
    auto* text = static_cast<const std::u16string*>(window_user_data(w));
    Rect r = box_rect(text ? *text : std::u16string());
    move_window(w, r);
    invalidate_rect(w);
  }
  detail::mark_screen_dirty();
}
int go_back_count() {
  return shell_state().go_backs;
}

// Drops what is stored under this handle. Requests still in the pop-up queue stay there, and
// run_pending_popup() discards them when it finds the window gone.
void forget_window(WindowHandle w) {
  ShellState& s = shell_state();
  s.soft_keys.erase(w);
  s.command_bars.erase(w);
  s.back_key.erase(w);
  s.done_button.erase(w);
  internal::forget_menu_bars(w);
}

// Clears the state field by field, so a field added to ShellState needs a line here too or its
// value carries over. The screen is not marked dirty.
void reset_shell() {
  ShellState& s = shell_state();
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
  forget_opened_urls();
  s.box_mode = MessageBoxMode::kAuto;
  s.cursor = CursorKind::kArrow;
  s.wait_cursor = false;
  s.idle_resets = 0;
}

}  // namespace platform::shell
