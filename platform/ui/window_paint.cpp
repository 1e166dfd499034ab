// Painting: invalid areas, the paint cycle, window surfaces and the composed screen.
#include <algorithm>

#include "platform/core/clock.h"
#include "platform/ui/device.h"
#include "platform/ui/shell.h"
#include "platform/ui/window.h"
#include "platform/ui/window_internal.h"

namespace platform {

using namespace window_system;

namespace {

constexpr std::uint32_t kDesktopColor = 0x202020;

Rect screen_rect() {
  Size sz = screen_size();
  return Rect{0, 0, sz.width, sz.height};
}

}  // namespace

namespace detail {
void mark_screen_dirty() {
  if (on_ui_thread()) {
    state().screen_dirty = true;
  } else if (ThreadId ui = g_ui_thread.load()) {
    wake_thread(ui);
  }
}
}  // namespace detail

bool invalidate_rect(WindowHandle w, const Rect* area) {
  WindowRec* r = find(w);
  if (!r) return false;
  Rect all{0, 0, r->rect.width(), r->rect.height()};
  Rect add = area ? intersect(*area, all) : all;
  r->invalid = unite(r->invalid, add);
  return true;
}

bool validate_rect(WindowHandle w) {
  WindowRec* r = find(w);
  if (!r) return false;
  r->invalid = Rect{};
  return true;
}

Rect update_rect(WindowHandle w) {
  WindowRec* r = find(w);
  return r ? r->invalid : Rect{};
}

bool update_window(WindowHandle w) {
  WindowRec* r = find(w);
  if (!r || r->invalid.empty()) return false;
  dispatch_message(Message{w, msg::kPaint, 0, 0, tick_count()});
  return true;
}

bool begin_paint(WindowHandle w, PaintInfo& info) {
  WindowRec* r = find(w);
  if (!r) return false;
  r->paint_begun = true;
  info.area = r->invalid;
  info.surface = &r->surface;
  info.changed = Rect{0, 0, r->rect.width(), r->rect.height()};
  r->invalid = Rect{};
  return true;
}

void end_paint(WindowHandle w, const PaintInfo& info) {
  if (!on_ui_thread()) return;
  State& s = state();
  WindowRec* r = find(w);
  if (!r) {
    s.screen_dirty = true;
    return;
  }
  if (!r->visible) return;  // showing it composes the whole screen
  const Rect changed = intersect(info.changed, Rect{0, 0, r->rect.width(), r->rect.height()});
  s.screen_damage = unite(s.screen_damage, changed.offset(r->rect.left, r->rect.top));
}

Bitmap* window_surface(WindowHandle w) {
  WindowRec* r = find(w);
  return r ? &r->surface : nullptr;
}

namespace {

// `area` lies within the screen and `out` has its size.
void compose_area(Bitmap& out, const Rect& area) {
  for (int y = area.top; y < area.bottom; ++y) {
    std::fill_n(out.row(y) + area.left, area.width(), kDesktopColor);
  }
  if (!on_ui_thread()) return;
  State& s = state();
  for (auto it = s.zorder.rbegin(); it != s.zorder.rend(); ++it) {
    WindowRec* r = find(*it);
    if (!r || !r->visible) continue;
    Rect vis = intersect(r->rect, area);
    for (int y = vis.top; y < vis.bottom; ++y) {
      const std::uint32_t* src = r->surface.row(y - r->rect.top) + (vis.left - r->rect.left);
      std::copy_n(src, vis.width(), out.row(y) + vis.left);
    }
  }
  // The bars (and the home screen over the work area) are drawn whole where the area touches
  // them: what they show changes only with a whole-screen compose, so the rest of them is
  // drawn again as it was.
  if (shell::home_screen_shown() || !intersect(area, shell::top_bar_rect()).empty() ||
      !intersect(area, shell::bottom_bar_rect()).empty()) {
    shell::draw_bars(out);
  }
}

}  // namespace

void compose_screen(Bitmap& out) {
  Size sz = screen_size();
  if (out.width() != sz.width || out.height() != sz.height) out = Bitmap(sz.width, sz.height);
  compose_area(out, screen_rect());
}

Rect compose_screen_area(Bitmap& out, const Rect& area) {
  const Rect all = screen_rect();
  if (out.width() != all.width() || out.height() != all.height()) {
    compose_screen(out);
    return all;
  }
  const Rect a = intersect(area, all);
  if (!a.empty()) compose_area(out, a);
  return a;
}

}  // namespace platform
