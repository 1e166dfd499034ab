// Pop-up menus of the shell: one pop-up window per open level, run in a modal loop.
//
// A level lies between the two bars, never over them; one taller than that space scrolls to
// keep its selected row in view. Its frame is drawn last, so every side keeps its border.
#include <algorithm>

#include "platform/raster/dc.h"
#include "platform/ui/device.h"
#include "platform/ui/messages.h"
#include "platform/ui/shell.h"
#include "platform/ui/window.h"

namespace platform::shell {
namespace {

// Sizes at 96 dpi; on a 192-dpi screen everything drawn is twice as large (scale()).
constexpr int kCheckColumn = 14;
constexpr int kArrowColumn = 14;
constexpr int kShortcutGap = 16;
constexpr int kSeparatorGap = 5;
constexpr std::uint32_t kMenuBack = 0xFFFFFF;
constexpr std::uint32_t kMenuText = 0x000000;
constexpr std::uint32_t kMenuGrey = 0x909090;
constexpr std::uint32_t kMenuSelected = 0x3050A0;

// Allocated once and never destroyed, so it stays usable while other statics are torn down.
MenuChooser& chooser() {
  static auto* c = new MenuChooser;
  return *c;
}

int scale() {
  return screen_dots_per_inch() >= 192 ? 2 : 1;
}
// 11/20 of the bar height, at least 10: a bar of 26 gives 14. Without bars the text is 12.
int text_px() {
  return std::max(10, bar_height() > 0 ? bar_height() * 11 / 20 : 12);
}
int row_height() {
  return text_px() + 8 * scale();
}
int check_column() {
  return kCheckColumn * scale();
}
int arrow_column() {
  return kArrowColumn * scale();
}
int separator_gap() {
  return kSeparatorGap * scale();
}

// `items` points into the caller's item tree, or at an item's `children` in it, so that tree must
// stay unchanged while the menu is open.
struct Level {
  const std::vector<MenuItem>* items = nullptr;
  WindowHandle window = 0;
  int selected = -1;
  int scroll = 0;  // pixels of the rows scrolled away above the window's top
};

// An item's text is "text" or "text\tshortcut".
std::u16string_view label_of(const MenuItem& it) {
  std::u16string_view t = it.text;
  // Without a tab, find gives npos and substr returns the whole text.
  return t.substr(0, t.find(u'\t'));
}
std::u16string_view shortcut_of(const MenuItem& it) {
  std::u16string_view t = it.text;
  std::size_t tab = t.find(u'\t');
  return tab == std::u16string_view::npos ? std::u16string_view() : t.substr(tab + 1);
}

// Where menus may lie: the screen between the two bars.
Rect menu_area() {
  Size screen = screen_size();
  Rect top = top_bar_rect(), bottom = bottom_bar_rect();
  return Rect{0, top.empty() ? 0 : top.bottom, screen.width,
              bottom.empty() ? screen.height : bottom.top};
}

// Lives on track_popup_menu's stack, and every level's window keeps a pointer to it as user data.
// `levels` runs from the root at the front to the innermost sub-menu at the back; `result` stays 0
// unless an item without children is chosen.
struct Run {
  WindowHandle owner = 0;
  std::vector<Level> levels;
  bool done = false;
  std::uint64_t result = 0;
};

// Unscrolled y of a row below the top edge. With rows of 22 at scale 1 and a separator after item
// 0, row 1 starts at 2 + 22 + 5 = 29. An index equal to the item count gives the end of the last
// row, which menu_size uses for the height.
int row_top(const std::vector<MenuItem>& items, int index) {
  int y = 2 * scale();
  for (int i = 0; i < index; ++i)
    y += row_height() + (items[i].separator_after ? separator_gap() : 0);
  return y;
}

// `p` in window coordinates of a level scrolled by `scroll`.
int item_at(const std::vector<MenuItem>& items, Point p, int scroll) {
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    // Separator gaps and the edges belong to no row, so a point there gives -1.
    int top = row_top(items, i) - scroll;
    if (p.y >= top && p.y < top + row_height()) return i;
  }
  return -1;
}

int shortcut_width(const std::vector<MenuItem>& items) {
  int w = 0;
  for (const MenuItem& it : items)
    w = std::max(w, DrawContext::text_width(shortcut_of(it), text_px()));
  return w;
}

// Wide enough for the widest label plus the widest shortcut, even when they belong to different
// items. The result is capped to the menu area: paint_level then shortens labels, and
// keep_selected_in_view scrolls what doesn't fit in height.
Size menu_size(const std::vector<MenuItem>& items) {
  int shortcuts = shortcut_width(items);
  const int s = scale();
  int w = 60 * s;
  for (const MenuItem& it : items) {
    w = std::max(w, DrawContext::text_width(label_of(it), text_px()) + check_column() +
                        arrow_column() + 8 * s +
                        (shortcuts > 0 ? shortcuts + kShortcutGap * s : 0));
  }
  int h = row_top(items, static_cast<int>(items.size())) + 2 * s;
  Rect area = menu_area();
  return Size{std::min(w, area.width()), std::min(h, area.height())};
}

// Scrolls so the selected row is whole inside the frame.
void keep_selected_in_view(Level& level) {
  if (level.selected < 0) return;
  int height = client_size(level.window).height;
  int top = row_top(*level.items, level.selected);
  int bottom = top + row_height();
  const int edge = 2 * scale();
  if (top - level.scroll < edge) level.scroll = std::max(0, top - edge);
  // In a window 100 high with an edge of 2, a row ending at 134 gives scroll 134 - 98 = 36, which
  // puts its bottom exactly on the inner edge.
  if (bottom - level.scroll > height - edge) level.scroll = bottom - (height - edge);
}

int level_of(Run& run, WindowHandle w) {
  for (int i = 0; i < static_cast<int>(run.levels.size()); ++i) {
    if (run.levels[i].window == w) return i;
  }
  return -1;
}

// Leaves levels 0 to `keep` open. Passing the top index destroys nothing but still gives that
// level capture and focus again.
void close_levels_above(Run& run, int keep) {
  while (static_cast<int>(run.levels.size()) > keep + 1) {
    WindowHandle w = run.levels.back().window;
    // Removed before the window is destroyed, so messages sent during destruction find no level in
    // menu_proc and get the default handling.
    run.levels.pop_back();
    destroy_window(w);
  }
  if (!run.levels.empty()) {
    set_capture(run.levels.back().window);
    set_focus(run.levels.back().window);
  }
}

std::int64_t menu_proc(WindowHandle w, std::uint32_t id, std::uint64_t wparam, std::int64_t lparam);

// Opens one level with its `corner` at `anchor`, then moves it into the menu area. The push into
// run.levels may reallocate, so a Level reference held by the caller is no longer valid
// afterwards.
void open_level(Run& run, const std::vector<MenuItem>& items, Point anchor, MenuCorner corner) {
  Size sz = menu_size(items);
  int x = anchor.x, y = anchor.y;
  if (corner == MenuCorner::kTopRight || corner == MenuCorner::kBottomRight) x -= sz.width;
  // A bottom corner makes the menu grow upwards: anchored at y 300 with a height of 90, it starts
  // at y 210.
  if (corner == MenuCorner::kBottomLeft || corner == MenuCorner::kBottomRight) y -= sz.height;
  Rect area = menu_area();
  // std::clamp needs its low bound not above its high one; the max ensures that when the menu has
  // no room to move.
  x = std::clamp(x, area.left, std::max(area.left, area.right - sz.width));
  y = std::clamp(y, area.top, std::max(area.top, area.bottom - sz.height));
  if (!class_registered(kPopupMenuClass)) {
    register_class(WindowClass{kPopupMenuClass, menu_proc, 0, nullptr});
  }
  CreateParams p;
  p.class_name = kPopupMenuClass;
  p.style = kStylePopup | kStyleNoActivate;
  // Each sub-menu is owned by the level it opened from, the root by the window that asked for the
  // menu.
  p.owner = run.levels.empty() ? run.owner : run.levels.back().window;
  p.rect = Rect::from_size(x, y, sz.width, sz.height);
  WindowHandle w = create_window(p);
  if (!w) {
    // A level that can't be created ends the whole menu, with result 0.
    run.done = true;
    return;
  }
  set_window_user_data(w, &run);
  Level level;
  level.items = &items;
  level.window = w;
  // When no item is enabled, `selected` stays -1 and nothing is highlighted.
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    if (items[i].enabled) {
      level.selected = i;
      break;
    }
  }
  // Must come before the window is shown and takes the capture: menu_proc looks windows up in
  // run.levels. Otherwise the parent level would see its capture go to an unknown window and end
  // the menu.
  run.levels.push_back(level);
  keep_selected_in_view(run.levels.back());
  show_window(w, true);
  set_capture(w);
  set_focus(w);
}

// Acts on item `index` of level `li`, whether picked by key, digit or press. An item with children
// opens a sub-menu; any other sets the result and ends the loop.
void choose(Run& run, int li, int index) {
  Level& level = run.levels[li];
  // Callers rely on this check: the index may be -1 for no selection or a press between rows, or
  // past the end for a digit beyond the last item. The menu then stays open.
  if (index < 0 || index >= static_cast<int>(level.items->size())) return;
  const MenuItem& item = (*level.items)[index];
  if (!item.enabled) return;
  level.selected = index;
  keep_selected_in_view(level);
  invalidate_rect(level.window);
  // A sub-menu opened earlier from this level goes first, so each level has at most one child
  // open.
  close_levels_above(run, li);
  if (!item.children.empty()) {
    Rect r = window_rect(level.window);
    int row = r.top + row_top(*level.items, index) - level.scroll;
    // To the right of the row, or to the left of the level where the right has no room.
    Size sub = menu_size(item.children);
    // The sub-menu overlaps its parent by 2 pixels. With the parent's right edge at 200 and the
    // area ending at 320, a width of 120 still fits, as 198 + 120 = 318.
    if (r.right - 2 + sub.width <= menu_area().right) {
      open_level(run, item.children, Point{r.right - 2, row}, MenuCorner::kTopLeft);
    } else {
      open_level(run, item.children, Point{r.left + 2, row}, MenuCorner::kTopRight);
    }
    // `level` may dangle here, since open_level can move the vector's elements.
    return;
  }
  run.result = item.command;
  run.done = true;
}

void move_selection(Level& level, int step) {
  int n = static_cast<int>(level.items->size());
  for (int k = 1; k <= n; ++k) {
    // Adding n * 2 keeps the dividend from going negative, so the remainder wraps: up from 0 of 3
    // gives (0 - 1 + 6) % 3 = 2. With nothing selected, down tries item 0 first and up the last
    // one. If all items are disabled the selection stays.
    int i = ((level.selected < 0 ? (step > 0 ? -1 : 0) : level.selected) + step * k + n * 2) % n;
    if ((*level.items)[i].enabled) {
      level.selected = i;
      break;
    }
  }
  keep_selected_in_view(level);
  invalidate_rect(level.window);
}

// A check mark: a short stroke down to the right, then a long one up, two pixels thick (each
// pixel an s x s square).
void draw_check(DrawContext& dc, int left, int mid, int s, std::uint32_t color) {
  // With s = 1 and mid = 10, this stroke's tops are 9, 10, 11 and the next one's 11, 10, 9, 8, 7,
  // eight columns in all.
  for (int i = 0; i < 3; ++i)
    dc.fill_rect(Rect::from_size(left + i * s, mid + (i - 1) * s, s, 2 * s), color);
  for (int i = 0; i < 5; ++i)
    dc.fill_rect(Rect::from_size(left + (3 + i) * s, mid + (1 - i) * s, s, 2 * s), color);
}

void paint_level(WindowHandle w, const Level& level) {
  PaintInfo info;
  if (!begin_paint(w, info)) return;
  Size sz = client_size(w);
  DrawContext dc(*info.surface);
  const int s = scale();
  Rect inside{s, s, sz.width - s, sz.height - s};
  dc.fill_rect(Rect{0, 0, sz.width, sz.height}, kMenuBack);
  int th = text_px();
  const auto& items = *level.items;
  int shortcuts = shortcut_width(items);
  int shortcut_left = sz.width - arrow_column() - shortcuts;
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    const MenuItem& it = items[i];
    int top = row_top(items, i) - level.scroll;
    // Rows scrolled wholly out of the window are skipped; partly visible ones are cut by the clip.
    if (top >= sz.height || top + row_height() <= 0) continue;
    dc.set_clip(inside);
    Rect row = Rect::from_size(s, top, sz.width - 2 * s, row_height());
    std::uint32_t fg = it.enabled ? kMenuText : kMenuGrey;
    if (i == level.selected) {
      dc.fill_rect(row, kMenuSelected);
      fg = it.enabled ? 0xFFFFFF : 0xB0B8D0;
    }
    if (it.checked) draw_check(dc, 3 * s, top + row_height() / 2, s, fg);
    std::u16string_view shortcut = shortcut_of(it);
    // A label may run up to the arrow column, but in a row with a shortcut it ends a small gap
    // before it.
    int label_right = shortcut.empty() ? sz.width - arrow_column() : shortcut_left - 4 * s;
    dc.limit_clip(Rect{check_column(), top, label_right, top + row_height()});
    dc.draw_text(check_column(), top + 4 * s,
                 shorten_with_ellipsis(label_of(it), label_right - check_column(), th), fg, th);
    // Widened again, as the label's clip would cut off the shortcut and the arrow.
    dc.set_clip(inside);
    if (!shortcut.empty()) dc.draw_text(shortcut_left, top + 4 * s, shortcut, fg, th);
    if (!it.children.empty()) {
      // A triangle pointing right, one s x s column at a time.
      int cx = sz.width - arrow_column() + 4 * s, cy = top + row_height() / 2;
      // With s = 1 the columns are 7, 5, 3 and 1 pixels high, centred on row cy.
      for (int d = 0; d < 4; ++d)
        dc.fill_rect(Rect{cx + d * s, cy + (d - 3) * s, cx + (d + 1) * s, cy + (4 - d) * s}, fg);
    }
    if (it.separator_after && i + 1 < static_cast<int>(items.size())) {
      dc.fill_rect(
          Rect::from_size(3 * s, top + row_height() + separator_gap() / 2, sz.width - 6 * s, s),
          kMenuGrey);
    }
  }
  dc.reset_clip();
  for (int k = 0; k < s; ++k) dc.frame_rect(Rect{k, k, sz.width - k, sz.height - k}, kMenuText);
  end_paint(w, info);
}

std::int64_t menu_proc(WindowHandle w, std::uint32_t id, std::uint64_t wparam,
                       std::int64_t lparam) {
  // Null until open_level sets it, so messages sent during create_window go to the default
  // handler.
  auto* run = static_cast<Run*>(window_user_data(w));
  int li = run ? level_of(*run, w) : -1;
  if (li < 0) return default_window_proc(w, id, wparam, lparam);
  Level& level = run->levels[li];
  switch (id) {
    case msg::kPaint:
      paint_level(w, level);
      return 0;
    case msg::kKeyDown:
      switch (wparam) {
        case key::kUp:
          move_selection(level, -1);
          break;
        case key::kDown:
          move_selection(level, 1);
          break;
        case key::kReturn:
        case key::kRight:
          choose(*run, li, level.selected);
          break;
        case key::kEscape:
        case key::kLeft:
        case key::kBackspace:
          // Going back from the root cancels the menu; from a sub-menu it closes that level and
          // returns to its parent.
          if (li == 0) {
            run->done = true;
          } else {
            close_levels_above(*run, li - 1);
          }
          break;
        default:
          // The digit keys pick the n-th item, as on the phones' numbered menus.
          if (wparam >= '1' && wparam <= '9') choose(*run, li, static_cast<int>(wparam - '1'));
          break;
      }
      return 0;
    case msg::kPointerMove: {
      int i = item_at(*level.items, unpack_point(lparam), level.scroll);
      // Hovering only moves the highlight: it passes over disabled items and opens no sub-menu.
      if (i >= 0 && i != level.selected && (*level.items)[i].enabled) {
        level.selected = i;
        invalidate_rect(w);
      }
      return 0;
    }
    case msg::kPointerDown: {
      Point local = unpack_point(lparam);
      Rect r = window_rect(w);
      Point screen{local.x + r.left, local.y + r.top};
      // The innermost level holds the capture, so a press on any level can arrive here and is
      // matched in screen coordinates. Searching from the innermost outwards lets a sub-menu win
      // where it overlaps its parent.
      for (int k = static_cast<int>(run->levels.size()) - 1; k >= 0; --k) {
        Rect lr = window_rect(run->levels[k].window);
        if (!lr.contains(screen)) continue;
        choose(*run, k,
               item_at(*run->levels[k].items, Point{screen.x - lr.left, screen.y - lr.top},
                       run->levels[k].scroll));
        return 0;
      }
      run->done = true;  // outside every level
      return 0;
    }
    case msg::kCaptureLost:
      // Taken by something else than the menu's own levels: the menu ends.
      if (level_of(*run, static_cast<WindowHandle>(lparam)) < 0) run->done = true;
      return 0;
    default:
      return default_window_proc(w, id, wparam, lparam);
  }
}

}  // namespace

bool close_popup_menu() {
  // The open menu's innermost level holds the pointer capture.
  WindowHandle w = capture_window();
  if (!w || class_name(w) != kPopupMenuClass) return false;
  auto* run = static_cast<Run*>(window_user_data(w));
  if (!run) return false;
  run->done = true;
  // Gone from the screen at once; the menu's loop destroys the levels when it sees `done`.
  for (const Level& level : run->levels) show_window(level.window, false);
  return true;
}

void set_menu_chooser(MenuChooser c) {
  chooser() = std::move(c);
}

std::uint64_t track_popup_menu(WindowHandle owner, const std::vector<MenuItem>& items, Point anchor,
                               MenuCorner corner) {
  // Asked before the empty check, so a chooser also sees empty menus.
  if (chooser()) return chooser()(items);
  if (items.empty()) return 0;
  Run run;
  run.owner = owner;
  // Remembered because open_level moves the focus to the menu.
  WindowHandle focus_before = focus_window();
  open_level(run, items, anchor, corner);
  Message m;
  while (!run.done) {
    if (!get_message(m)) {
      // The quit message was consumed here, so it is posted again with its exit code. The menu
      // then closes with result 0.
      post_quit_message(static_cast<int>(m.wparam));  // for the loop that runs the program
      break;
    }
    translate_message(m);
    dispatch_message(m);
  }
  close_levels_above(run, 0);
  if (!run.levels.empty()) {
    WindowHandle w = run.levels.front().window;
    // Emptied before the root is destroyed, as in close_levels_above. All level windows must be
    // gone before this function returns, since they point to the local `run`.
    run.levels.clear();
    destroy_window(w);
  }
  // A capture that another live window took in the meantime is left alone.
  if (capture_window() == 0 || !is_window(capture_window())) release_capture();
  // The window may have been destroyed while the menu's loop was dispatching messages.
  if (is_window(focus_before)) set_focus(focus_before);
  return run.result;
}

}  // namespace platform::shell
