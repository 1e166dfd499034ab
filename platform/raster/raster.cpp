#include "platform/raster/raster.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform {

namespace {

// Combines n source pixels into the destination.
inline void combine(std::uint32_t* d, const std::uint32_t* s, int n, Rop rop) {
  switch (rop) {
    case Rop::kCopy:
      std::memmove(d, s, static_cast<std::size_t>(n) * sizeof(std::uint32_t));
      break;
    case Rop::kOr:
      for (int i = 0; i < n; ++i) d[i] |= s[i];
      break;
    case Rop::kAnd:
      for (int i = 0; i < n; ++i) d[i] &= s[i];
      break;
  }
}

// Scratch row for the OR and AND forms of stretching and tiling. Drawing runs on one thread per
// surface, but tests draw from several; one row per thread keeps them apart.
std::uint32_t* scratch_row(int n) {
  thread_local std::vector<std::uint32_t> row;
  if (row.size() < static_cast<std::size_t>(n)) row.resize(static_cast<std::size_t>(n));
  return row.data();
}

// Where the destination may be written: the area, the clip and the bitmap.
Rect visible_area(const Bitmap& dst, const Rect& clip, int x, int y, int w, int h) {
  return intersect(intersect(Rect{x, y, x + w, y + h}, clip), bounds_of(dst));
}

// Destination columns [vis_left, vis_right) mapped to source columns; -1 where the source column
// lies outside the source bitmap. Answers whether every entry is valid.
template <class Map>
bool build_map(std::vector<int>& map, int from, int to, int limit, Map f) {
  map.resize(static_cast<std::size_t>(to - from));
  bool all = true;
  for (int d = from; d < to; ++d) {
    int s = f(d);
    if (s < 0 || s >= limit) {
      s = -1;
      all = false;
    }
    map[static_cast<std::size_t>(d - from)] = s;
  }
  return all;
}

// The stretch map: destination d reads source s0 + (d - origin) * sn / dn (d >= origin, sn and dn
// positive), stepped without a division per entry.
bool build_stretch_map(std::vector<int>& map, int from, int to, int limit, int origin, int s0,
                       int sn, int dn) {
  map.resize(static_cast<std::size_t>(to - from));
  const long long start = static_cast<long long>(from - origin) * sn;
  long long q = start / dn, r = start % dn;
  const long long step_q = sn / dn, step_r = sn % dn;
  bool all = true;
  for (int d = from; d < to; ++d) {
    long long v = s0 + q;
    if (v < 0 || v >= limit) {
      v = -1;
      all = false;
    }
    map[static_cast<std::size_t>(d - from)] = static_cast<int>(v);
    q += step_q;
    r += step_r;
    if (r >= dn) {
      r -= dn;
      ++q;
    }
  }
  return all;
}

// Generic row by row path over column and row maps: writes only mapped pixels.
void mapped_blit(Bitmap& dst, const Rect& vis, const Bitmap& src, const std::vector<int>& xmap,
                 bool xall, const std::vector<int>& ymap, Rop rop) {
  const int n = vis.width();
  int prev_sy = -1;
  for (int dy = vis.top; dy < vis.bottom; ++dy) {
    const int sy = ymap[static_cast<std::size_t>(dy - vis.top)];
    if (sy < 0) {
      prev_sy = -1;
      continue;
    }
    std::uint32_t* d = dst.row(dy) + vis.left;
    if (rop == Rop::kCopy && xall && sy == prev_sy) {
      // Same source row as the row above: its pixels are already there.
      std::memcpy(d, dst.row(dy - 1) + vis.left, static_cast<std::size_t>(n) * 4);
      continue;
    }
    const std::uint32_t* s = src.row(sy);
    if (xall && rop == Rop::kCopy) {
      for (int i = 0; i < n; ++i) d[i] = s[xmap[static_cast<std::size_t>(i)]];
    } else if (xall) {
      // The source row, gathered once for every destination row that repeats it.
      std::uint32_t* out = scratch_row(n);
      if (sy != prev_sy)
        for (int i = 0; i < n; ++i) out[i] = s[xmap[static_cast<std::size_t>(i)]];
      combine(d, out, n, rop);
    } else {
      for (int i = 0; i < n; ++i) {
        const int sx = xmap[static_cast<std::size_t>(i)];
        if (sx < 0) continue;
        combine(d + i, s + sx, 1, rop);
      }
    }
    prev_sy = sy;
  }
}

}  // namespace

void blit(Bitmap& dst, const Rect& clip, int x, int y, int w, int h, const Bitmap& src, int sx,
          int sy, Rop rop) {
  if (w <= 0 || h <= 0) return;
  if (&dst == &src) {
    // Within one bitmap the areas may overlap: read from a copy.
    const Bitmap copy = src;
    return blit(dst, clip, x, y, w, h, copy, sx, sy, rop);
  }
  Rect vis = visible_area(dst, clip, x, y, w, h);
  // Only where the source exists.
  vis = intersect(vis, Rect{x - sx, y - sy, x - sx + src.width(), y - sy + src.height()});
  if (vis.empty()) return;
  const int n = vis.width();
  const int ox = sx - x;
  const int oy = sy - y;
  for (int dy = vis.top; dy < vis.bottom; ++dy)
    combine(dst.row(dy) + vis.left, src.row(dy + oy) + vis.left + ox, n, rop);
}

void stretch_blit(Bitmap& dst, const Rect& clip, int x, int y, int w, int h, const Bitmap& src,
                  int sx, int sy, int sw, int sh, Rop rop) {
  if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return;
  if (&dst == &src) {
    const Bitmap copy = src;
    return stretch_blit(dst, clip, x, y, w, h, copy, sx, sy, sw, sh, rop);
  }
  if (w == sw && h == sh) return blit(dst, clip, x, y, w, h, src, sx, sy, rop);
  const Rect vis = visible_area(dst, clip, x, y, w, h);
  if (vis.empty()) return;
  thread_local std::vector<int> xmap, ymap;
  const bool xall = build_stretch_map(xmap, vis.left, vis.right, src.width(), x, sx, sw, w);
  build_stretch_map(ymap, vis.top, vis.bottom, src.height(), y, sy, sh, h);
  mapped_blit(dst, vis, src, xmap, xall, ymap, rop);
}

void tile_blit(Bitmap& dst, const Rect& clip, int x, int y, int w, int h, const Bitmap& src, int sx,
               int sy, int sw, int sh, Rop rop) {
  if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return;
  if (&dst == &src) {
    const Bitmap copy = src;
    return tile_blit(dst, clip, x, y, w, h, copy, sx, sy, sw, sh, rop);
  }
  const Rect vis = visible_area(dst, clip, x, y, w, h);
  if (vis.empty()) return;
  const Rect area{sx, sy, sx + sw, sy + sh};
  if (intersect(area, bounds_of(src)) != area) {
    // Part of the source lies outside its bitmap: map pixel by pixel and skip those.
    thread_local std::vector<int> xmap, ymap;
    const bool xall =
        build_map(xmap, vis.left, vis.right, src.width(), [&](int d) { return sx + (d - x) % sw; });
    build_map(ymap, vis.top, vis.bottom, src.height(), [&](int d) { return sy + (d - y) % sh; });
    mapped_blit(dst, vis, src, xmap, xall, ymap, rop);
    return;
  }
  const int n = vis.width();
  const int phase = (vis.left - x) % sw;
  for (int dy = vis.top; dy < vis.bottom; ++dy) {
    const std::uint32_t* s = src.row(sy + (dy - y) % sh) + sx;
    std::uint32_t* d = dst.row(dy) + vis.left;
    std::uint32_t* out = rop == Rop::kCopy ? d : scratch_row(n);
    // The first period, from the phase on; then the row doubles itself, keeping whole periods.
    int filled = std::min(n, sw - phase);
    std::memcpy(out, s + phase, static_cast<std::size_t>(filled) * 4);
    if (filled < n) {
      const int more = std::min(n - filled, phase);
      std::memcpy(out + filled, s, static_cast<std::size_t>(more) * 4);
      filled += more;
    }
    // out[0..filled) is now one whole period (or the whole row).
    const int period = filled;
    while (filled < n) {
      const int c = std::min(n - filled, filled - filled % period);
      std::memcpy(out + filled, out, static_cast<std::size_t>(c) * 4);
      filled += c;
    }
    if (rop != Rop::kCopy) combine(d, out, n, rop);
  }
}

std::uint32_t get_pixel(const Bitmap& bitmap, int x, int y) {
  if (x < 0 || y < 0 || x >= bitmap.width() || y >= bitmap.height()) return kInvalidPixel;
  return bitmap.pixel(x, y);
}

void fill_rect(Bitmap& dst, const Rect& clip, const Rect& area, std::uint32_t color) {
  const Rect vis = intersect(intersect(area, clip), bounds_of(dst));
  if (vis.empty()) return;
  for (int dy = vis.top; dy < vis.bottom; ++dy)
    std::fill_n(dst.row(dy) + vis.left, vis.width(), color);
}

void vertical_line(Bitmap& dst, const Rect& clip, int x, int top, int bottom, std::uint32_t color) {
  fill_rect(dst, clip, Rect{x, top, x + 1, bottom}, color);
}

}  // namespace platform
