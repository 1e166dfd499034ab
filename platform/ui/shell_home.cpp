// The home screen: the list of top-level windows shown after Back while none is active.
#include <algorithm>

#include "platform/raster/dc.h"
#include "platform/ui/device.h"
#include "platform/ui/messages.h"
#include "platform/ui/shell.h"
#include "platform/ui/shell_internal.h"
#include "platform/ui/window.h"
#include "platform/ui/window_internal.h"

namespace platform::shell {

using namespace internal;

namespace {

// Builds the list afresh from the window system on every draw, key press and choice, so an index
// holds only until the windows change. The state kept in between is a shown flag and a selected
// index in ShellState. Keys move the index, or hand it to the function that clears the flag and
// brings that window to the front.
constexpr std::uint32_t kHomeBack = 0xE8ECF2;
constexpr std::uint32_t kHomeText = 0x1F2A3A;
constexpr std::uint32_t kHomeSelected = 0x1F3A5F;

}  // namespace

namespace internal {

void draw_home(DrawContext& dc) {
  Rect wa = work_area_rect();
  dc.fill_rect(wa, kHomeBack);
  int th = text_height();
  std::vector<WindowHandle> entries = home_screen_entries();
  for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
    Rect row = home_screen_entry_rect(i);
    bool selected = i == shell_state().home_selected;
    if (selected) dc.fill_rect(row, kHomeSelected);
    dc.set_clip(intersect(row, wa));
    dc.draw_text(row.left + 8, row.top + (row.height() - th) / 2, window_text(entries[i]),
                 selected ? kBarTextColor : kHomeText, th);
    dc.reset_clip();
  }
}

void home_choose(int index) {
  std::vector<WindowHandle> entries = home_screen_entries();
  if (index < 0 || index >= static_cast<int>(entries.size())) return;
  // Cleared before the window is activated, so the list goes even when the entry is disabled and
  // nothing comes to the front.
  shell_state().home = false;
  detail::mark_screen_dirty();
  if (is_enabled(entries[index])) set_foreground_window(entries[index]);
}

}  // namespace internal

bool home_screen_shown() {
  ShellState& s = shell_state();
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
  // With a text height of 20 a row is 32 high and rows step by 34, so row 2 starts 72 below the
  // work area's top.
  int h = text_height() + 12;
  return Rect::from_size(wa.left + 4, wa.top + 4 + index * (h + 2), wa.width() - 8, h);
}

bool handle_home_key(std::uint32_t k, bool down) {
  if (!home_screen_shown()) return false;
  // Releases are taken too, so no half of a key press goes elsewhere.
  if (!down) return true;
  ShellState& s = shell_state();
  int n = static_cast<int>(home_screen_entries().size());
  if (n > 0 && (k == key::kUp || k == key::kDown)) {
    // Clamped first because windows may have closed since the last key. Up adds n - 1 to wrap:
    // from 0 of 4, (0 + 3) % 4 is 3.
    s.home_selected = (std::clamp(s.home_selected, 0, n - 1) + (k == key::kDown ? 1 : n - 1)) % n;
    detail::mark_screen_dirty();
  } else if (k == key::kReturn) {
    // With no entries this passes 0, which home_choose refuses.
    home_choose(std::clamp(s.home_selected, 0, std::max(0, n - 1)));
  }
  return true;
}

}  // namespace platform::shell
