// A minimal drawing context: what the window system, the shell and the demo need to paint.
// It targets a bitmap (a window's backing bitmap or a memory bitmap) through a clip rectangle;
// every operation stays inside both the clip and the bitmap.
#pragma once

#include <cstdint>
#include <string>

#include "platform/geometry.h"
#include "platform/raster/bitmap.h"

namespace platform {

class BasicDC {
 public:
  // Clip starts as the whole bitmap.
  explicit BasicDC(Bitmap& target);
  BasicDC(Bitmap& target, const Rect& clip);

  Bitmap& target() { return *target_; }
  // Limits drawing to `r` (within the bitmap); reset_clip() goes back to the whole bitmap.
  void set_clip(const Rect& r);
  void reset_clip();
  const Rect& clip() const { return clip_; }

  void fill_rect(const Rect& r, std::uint32_t color);
  // One-pixel outline inside `r`.
  void frame_rect(const Rect& r, std::uint32_t color);
  // Copies src's area (sx, sy, width, height) to (x, y).
  void copy(int x, int y, int width, int height, const Bitmap& src, int sx, int sy);

  // One line of text, anti-aliased, top-left at (x, y), `pixel_height` pixels high; returns the
  // advance width. Uses a sans-serif face found by fontconfig; draws nothing without one.
  int draw_text(int x, int y, const std::u16string& text, std::uint32_t color, int pixel_height);
  static int text_width(const std::u16string& text, int pixel_height);

 private:
  Bitmap* target_;
  Rect clip_;
};

}  // namespace platform
