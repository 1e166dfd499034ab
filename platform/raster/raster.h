// Raster operations on 32-bit bitmaps: block copies combined with the destination by copy, OR or
// AND, with and without stretching or tiling; pixel reads; solid fills and one-pixel lines. Every
// write is limited to a clip rectangle and to the destination bitmap; a source pixel outside the
// source bitmap leaves its destination pixel unchanged.
//
// Pixels are compared and combined as whole 32-bit words, so a buffer that keeps alpha in its high
// byte (0xAARRGGBB) is combined like any other. Stretching is nearest-neighbour: destination column
// dx of a w-wide area takes source column sx + dx * sw / w (rows the same way).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/raster/bitmap.h"
#include "platform/raster/geometry.h"

namespace platform {

inline Rect bounds_of(const Bitmap& b) {
  return {0, 0, b.width(), b.height()};
}

enum class Rop {
  kCopy,  // destination = source
  kOr,    // destination |= source
  kAnd,   // destination &= source
};

// What get_pixel answers outside the bitmap: a value no 24-bit colour and no 32-bit ARGB buffer
// pixel of ours takes as "black".
constexpr std::uint32_t kInvalidPixel = 0xFFFFFFFFu;

void blit(Bitmap& dst, const Rect& clip, int x, int y, int w, int h, const Bitmap& src, int sx,
          int sy, Rop rop);
// Source area (sx, sy, sw, sh) scaled onto destination area (x, y, w, h).
void stretch_blit(Bitmap& dst, const Rect& clip, int x, int y, int w, int h, const Bitmap& src,
                  int sx, int sy, int sw, int sh, Rop rop);
// Copies of the source area laid from the destination's top-left corner until (x, y, w, h) is
// covered, the last column and row cut; the same pixels as one blit per copy.
void tile_blit(Bitmap& dst, const Rect& clip, int x, int y, int w, int h, const Bitmap& src, int sx,
               int sy, int sw, int sh, Rop rop);

// A row copy of n pixels; short rows (the edges of nine-part pictures) are not worth a library
// call.
inline void copy_row(std::uint32_t* d, const std::uint32_t* s, int n) {
  if (n <= 16) {
    for (int i = 0; i < n; ++i) d[i] = s[i];
  } else {
    std::memcpy(d, s, static_cast<std::size_t>(n) * 4);
  }
}

// Copies `area` of `dst` from `src` at (area.left + dx, area.top + dy): both already clipped by
// the caller, the areas in separate bitmaps. Inline, as painting calls it for every small area.
inline void copy_area(Bitmap& dst, const Rect& area, const Bitmap& src, int dx, int dy) {
  if (area.width() <= 0 || area.height() <= 0) return;
  const std::size_t bytes = static_cast<std::size_t>(area.width()) * sizeof(std::uint32_t);
  const std::size_t to_step = static_cast<std::size_t>(dst.width());
  const std::size_t from_step = static_cast<std::size_t>(src.width());
  std::uint32_t* to = dst.row(area.top) + area.left;
  const std::uint32_t* from = src.row(area.top + dy) + area.left + dx;
  for (int y = area.top; y < area.bottom; ++y, to += to_step, from += from_step)
    std::memcpy(to, from, bytes);
}

std::uint32_t get_pixel(const Bitmap& bitmap, int x, int y);
void fill_rect(Bitmap& dst, const Rect& clip, const Rect& area, std::uint32_t color);
// The one-pixel-wide column x from top to bottom (exclusive).
void vertical_line(Bitmap& dst, const Rect& clip, int x, int top, int bottom, std::uint32_t color);

}  // namespace platform
