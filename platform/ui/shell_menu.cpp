// Pop-up menus of the shell: one pop-up window per open level, run in a modal loop.
#include <algorithm>

#include "platform/raster/dc_basic.h"
#include "platform/ui/device.h"
#include "platform/ui/messages.h"
#include "platform/ui/shell.h"
#include "platform/ui/window.h"

namespace platform::shell {
namespace {

constexpr int kCheckColumn = 14;
constexpr int kArrowColumn = 14;
constexpr int kSeparatorGap = 5;
constexpr std::uint32_t kMenuBack = 0xFFFFFF;
constexpr std::uint32_t kMenuText = 0x000000;
constexpr std::uint32_t kMenuGrey = 0x909090;
constexpr std::uint32_t kMenuSelected = 0x3050A0;

MenuChooser& chooser() {
  static auto* c = new MenuChooser;
  return *c;
}

int text_px() {
  return std::max(10, bar_height() > 0 ? bar_height() * 11 / 20 : 12);
}
int row_height() {
  return text_px() + 8;
}

struct Level {
  const std::vector<MenuItem>* items = nullptr;
  WindowHandle window = 0;
  int selected = -1;
};

struct Run {
  WindowHandle owner = 0;
  std::vector<Level> levels;
  bool done = false;
  std::uint64_t result = 0;
};

int row_top(const std::vector<MenuItem>& items, int index) {
  int y = 2;
  for (int i = 0; i < index; ++i)
    y += row_height() + (items[i].separator_after ? kSeparatorGap : 0);
  return y;
}

int item_at(const std::vector<MenuItem>& items, Point p) {
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    int top = row_top(items, i);
    if (p.y >= top && p.y < top + row_height()) return i;
  }
  return -1;
}

Size menu_size(const std::vector<MenuItem>& items) {
  int w = 60;
  for (const MenuItem& it : items) {
    w = std::max(w, BasicDC::text_width(it.text, text_px()) + kCheckColumn + kArrowColumn + 8);
  }
  int h = row_top(items, static_cast<int>(items.size())) + 2;
  Size screen = screen_size();
  return Size{std::min(w, screen.width), std::min(h, screen.height)};
}

int level_of(Run& run, WindowHandle w) {
  for (int i = 0; i < static_cast<int>(run.levels.size()); ++i) {
    if (run.levels[i].window == w) return i;
  }
  return -1;
}

void close_levels_above(Run& run, int keep) {
  while (static_cast<int>(run.levels.size()) > keep + 1) {
    WindowHandle w = run.levels.back().window;
    run.levels.pop_back();
    destroy_window(w);
  }
  if (!run.levels.empty()) {
    set_capture(run.levels.back().window);
    set_focus(run.levels.back().window);
  }
}

std::int64_t menu_proc(WindowHandle w, std::uint32_t id, std::uint64_t wparam, std::int64_t lparam);

void open_level(Run& run, const std::vector<MenuItem>& items, Point anchor, MenuCorner corner) {
  Size sz = menu_size(items);
  int x = anchor.x, y = anchor.y;
  if (corner == MenuCorner::kTopRight || corner == MenuCorner::kBottomRight) x -= sz.width;
  if (corner == MenuCorner::kBottomLeft || corner == MenuCorner::kBottomRight) y -= sz.height;
  Size screen = screen_size();
  x = std::clamp(x, 0, std::max(0, screen.width - sz.width));
  y = std::clamp(y, 0, std::max(0, screen.height - sz.height));
  if (!class_registered(kPopupMenuClass)) {
    register_class(WindowClass{kPopupMenuClass, menu_proc, 0, nullptr});
  }
  CreateParams p;
  p.class_name = kPopupMenuClass;
  p.style = kStylePopup | kStyleNoActivate;
  p.owner = run.levels.empty() ? run.owner : run.levels.back().window;
  p.rect = Rect::from_size(x, y, sz.width, sz.height);
  WindowHandle w = create_window(p);
  if (!w) {
    run.done = true;
    return;
  }
  set_window_user_data(w, &run);
  Level level;
  level.items = &items;
  level.window = w;
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    if (items[i].enabled) {
      level.selected = i;
      break;
    }
  }
  run.levels.push_back(level);
  show_window(w, true);
  set_capture(w);
  set_focus(w);
}

void choose(Run& run, int li, int index) {
  Level& level = run.levels[li];
  if (index < 0 || index >= static_cast<int>(level.items->size())) return;
  const MenuItem& item = (*level.items)[index];
  if (!item.enabled) return;
  level.selected = index;
  invalidate_rect(level.window);
  close_levels_above(run, li);
  if (!item.children.empty()) {
    Rect r = window_rect(level.window);
    open_level(run, item.children, Point{r.right - 2, r.top + row_top(*level.items, index)},
               MenuCorner::kTopLeft);
    return;
  }
  run.result = item.command;
  run.done = true;
}

void move_selection(Level& level, int step) {
  int n = static_cast<int>(level.items->size());
  for (int k = 1; k <= n; ++k) {
    int i = ((level.selected < 0 ? (step > 0 ? -1 : 0) : level.selected) + step * k + n * 2) % n;
    if ((*level.items)[i].enabled) {
      level.selected = i;
      break;
    }
  }
  invalidate_rect(level.window);
}

void paint_level(WindowHandle w, const Level& level) {
  PaintInfo info;
  if (!begin_paint(w, info)) return;
  Size sz = client_size(w);
  BasicDC dc(*info.surface);
  dc.fill_rect(Rect{0, 0, sz.width, sz.height}, kMenuBack);
  dc.frame_rect(Rect{0, 0, sz.width, sz.height}, kMenuText);
  int th = text_px();
  const auto& items = *level.items;
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    const MenuItem& it = items[i];
    int top = row_top(items, i);
    Rect row = Rect::from_size(1, top, sz.width - 2, row_height());
    std::uint32_t fg = it.enabled ? kMenuText : kMenuGrey;
    if (i == level.selected) {
      dc.fill_rect(row, kMenuSelected);
      fg = 0xFFFFFF;
    }
    if (it.checked) dc.fill_rect(Rect::from_size(5, top + row_height() / 2 - 2, 5, 5), fg);
    dc.set_clip(Rect{kCheckColumn, top, sz.width - kArrowColumn, top + row_height()});
    dc.draw_text(kCheckColumn, top + 4, it.text, fg, th);
    dc.reset_clip();
    if (!it.children.empty()) {
      int cx = sz.width - kArrowColumn + 4, cy = top + row_height() / 2;
      for (int d = 0; d < 4; ++d)
        dc.fill_rect(Rect{cx + d, cy - 3 + d, cx + d + 1, cy + 4 - d}, fg);
    }
    if (it.separator_after && i + 1 < static_cast<int>(items.size())) {
      dc.fill_rect(Rect::from_size(3, top + row_height() + kSeparatorGap / 2, sz.width - 6, 1),
                   kMenuGrey);
    }
  }
  end_paint(w, info);
}

std::int64_t menu_proc(WindowHandle w, std::uint32_t id, std::uint64_t wparam,
                       std::int64_t lparam) {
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
          if (li == 0) {
            run->done = true;
          } else {
            close_levels_above(*run, li - 1);
          }
          break;
        default:
          break;
      }
      return 0;
    case msg::kPointerMove: {
      int i = item_at(*level.items, unpack_point(lparam));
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
      for (int k = static_cast<int>(run->levels.size()) - 1; k >= 0; --k) {
        Rect lr = window_rect(run->levels[k].window);
        if (!lr.contains(screen)) continue;
        choose(*run, k,
               item_at(*run->levels[k].items, Point{screen.x - lr.left, screen.y - lr.top}));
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
  return true;
}

void set_menu_chooser(MenuChooser c) {
  chooser() = std::move(c);
}

std::uint64_t track_popup_menu(WindowHandle owner, const std::vector<MenuItem>& items, Point anchor,
                               MenuCorner corner) {
  if (chooser()) return chooser()(items);
  if (items.empty()) return 0;
  Run run;
  run.owner = owner;
  WindowHandle focus_before = focus_window();
  open_level(run, items, anchor, corner);
  Message m;
  while (!run.done) {
    if (!get_message(m)) {
      post_quit_message(static_cast<int>(m.wparam));  // for the loop that runs the program
      break;
    }
    translate_message(m);
    dispatch_message(m);
  }
  close_levels_above(run, 0);
  if (!run.levels.empty()) {
    WindowHandle w = run.levels.front().window;
    run.levels.clear();
    destroy_window(w);
  }
  if (capture_window() == 0 || !is_window(capture_window())) release_capture();
  if (is_window(focus_before)) set_focus(focus_before);
  return run.result;
}

}  // namespace platform::shell
