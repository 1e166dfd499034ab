// Between the shell's files; not for other users.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/raster/bitmap.h"
#include "platform/raster/dc.h"
#include "platform/ui/shell.h"

namespace platform::shell::internal {

// One image of a window's menu bar: the strip and the image's left edge in it.
struct BarImage {
  const Bitmap* strip = nullptr;
  int x = 0;
  int size = 0;
};
bool menu_bar_image(WindowHandle w, int index, BarImage& out);
// The pop-up a bar button of the window keeps; null when the window has no bar or the button
// keeps none (then a fresh one is filled at each opening).
PopupMenu* menu_bar_popup(WindowHandle w, std::uint64_t command);
void forget_menu_bars(WindowHandle w);
void reset_menu_bars();

// Draws a strip image at (x, y) blended over what is there, greyed when disabled.
void draw_image(Bitmap& dst, const Rect& clip, int x, int y, const BarImage& image, bool enabled);

// What the shell's files keep between calls (the menu bars keep their own).
struct ShellState {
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
ShellState& shell_state();

constexpr std::uint32_t kBarTextColor = 0xFFFFFF;
// The height of the bars' and boxes' text.
int text_height();

// Where a message box with `text` lies on the current screen.
Rect box_rect(const std::u16string& text);

void draw_home(DrawContext& dc);
// Activates the home screen's entry `index` (none when out of range).
void home_choose(int index);

void forget_opened_urls();

}  // namespace platform::shell::internal
