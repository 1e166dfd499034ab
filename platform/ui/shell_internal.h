// Between the shell's files; not for other users.
#pragma once

#include <cstdint>

#include "platform/raster/bitmap.h"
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

}  // namespace platform::shell::internal
