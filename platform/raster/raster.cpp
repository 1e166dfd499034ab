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

// Destination columns [from, to) mapped to source columns; -1 where the source column lies
// outside the source bitmap. Answers whether every entry is valid.
bool finish_map(std::vector<int>& map, int limit) {
  bool all = true;
  for (int& s : map)
    if (s < 0 || s >= limit) {
      s = -1;
      all = false;
    }
  return all;
}

// Nearest neighbour: destination d of the w-wide area at x takes base + (d - x) * sw / w, stepped
// without a division per entry.
bool stretch_map(std::vector<int>& map, int from, int to, int limit, int x, int w, int base,
                 int sw) {
  map.resize(static_cast<std::size_t>(to - from));
  const long long start = static_cast<long long>(from - x) * sw;
  // q < sw and r < w from here on, so they fit an int.
  int q = static_cast<int>(start / w), r = static_cast<int>(start % w);
  const int qstep = sw / w, rstep = sw % w;
  for (int& s : map) {
    s = base + q;
    r += rstep;
    const bool carry = r >= w;  // irregular: kept free of branches
    r -= carry ? w : 0;
    q += qstep + carry;
  }
  return finish_map(map, limit);
}

// Tiling: destination d takes base + (d - x) % sw.
bool tile_map(std::vector<int>& map, int from, int to, int limit, int x, int base, int sw) {
  map.resize(static_cast<std::size_t>(to - from));
  int m = (from - x) % sw;
  for (int& s : map) {
    s = base + m;
    if (++m == sw) m = 0;
  }
  return finish_map(map, limit);
}

struct Run {
  int start, length, column;
};

// Enlarged copies repeat each source column over a run of destination columns, filled as runs;
// none for short rows and rows that are not enlarged enough to gain by it.
void build_runs(std::vector<Run>& runs, const std::vector<int>& xmap, int n) {
  runs.clear();
  if (n < 16) return;
  for (int i = 0; i < n;) {
    int j = i + 1;
    while (j < n && xmap[static_cast<std::size_t>(j)] == xmap[static_cast<std::size_t>(i)]) ++j;
    runs.push_back({i, j - i, xmap[static_cast<std::size_t>(i)]});
    i = j;
  }
  if (runs.size() * 2 > static_cast<std::size_t>(n)) runs.clear();
}

// Generic row by row path over column and row maps: writes only mapped pixels.
void mapped_blit(Bitmap& dst, const Rect& vis, const Bitmap& src, const std::vector<int>& xmap,
                 bool xall, const std::vector<int>& ymap, Rop rop) {
  const int n = vis.width();
  thread_local std::vector<Run> runs;
  runs.clear();
  if (xall && rop == Rop::kCopy) build_runs(runs, xmap, n);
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
      copy_row(d, dst.row(dy - 1) + vis.left, n);
      continue;
    }
    const std::uint32_t* s = src.row(sy);
    if (xall && rop == Rop::kCopy && !runs.empty()) {
      for (const Run& run : runs) std::fill_n(d + run.start, run.length, s[run.column]);
    } else if (xall && rop == Rop::kCopy) {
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

// The plain copy with every source row and column inside the source: rows stepped as they go
// (no row map), a row that repeats the source row above copied from it, enlarged rows filled run
// by run.
void stretch_copy(Bitmap& dst, const Rect& vis, const Bitmap& src, const std::vector<int>& xmap,
                  int y, int h, int sy, int sh) {
  const int n = vis.width();
  thread_local std::vector<Run> runs;
  build_runs(runs, xmap, n);
  const int* const cols = xmap.data();
  const long long start = static_cast<long long>(vis.top - y) * sh;
  int q = static_cast<int>(start / h), r = static_cast<int>(start % h);
  const int qstep = sh / h, rstep = sh % h;
  int previous = -1;
  for (int dy = vis.top; dy < vis.bottom; ++dy) {
    const int row = sy + q;
    std::uint32_t* d = dst.row(dy) + vis.left;
    if (row == previous) {
      copy_row(d, dst.row(dy - 1) + vis.left, n);
    } else if (!runs.empty()) {
      const std::uint32_t* s = src.row(row);
      for (const Run& run : runs) std::fill_n(d + run.start, run.length, s[run.column]);
    } else {
      const std::uint32_t* s = src.row(row);
      for (int i = 0; i < n; ++i) d[i] = s[cols[i]];
    }
    previous = row;
    r += rstep;
    const bool carry = r >= h;
    r -= carry ? h : 0;
    q += qstep + carry;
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
  const bool xall = stretch_map(xmap, vis.left, vis.right, src.width(), x, w, sx, sw);
  if (rop == Rop::kCopy && xall && sy >= 0 && sy + sh <= src.height())
    return stretch_copy(dst, vis, src, xmap, y, h, sy, sh);
  stretch_map(ymap, vis.top, vis.bottom, src.height(), y, h, sy, sh);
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
    const bool xall = tile_map(xmap, vis.left, vis.right, src.width(), x, sx, sw);
    tile_map(ymap, vis.top, vis.bottom, src.height(), y, sy, sh);
    mapped_blit(dst, vis, src, xmap, xall, ymap, rop);
    return;
  }
  const int n = vis.width();
  const int phase = (vis.left - x) % sw;
  for (int dy = vis.top; dy < vis.bottom; ++dy) {
    std::uint32_t* d = dst.row(dy) + vis.left;
    if (rop == Rop::kCopy && dy - vis.top >= sh) {
      // One period further down: the same source row, already laid out in this call.
      copy_row(d, dst.row(dy - sh) + vis.left, n);
      continue;
    }
    const std::uint32_t* s = src.row(sy + (dy - y) % sh) + sx;
    std::uint32_t* out = rop == Rop::kCopy ? d : scratch_row(n);
    // The first period, from the phase on; then the row doubles itself, keeping whole periods.
    int filled = std::min(n, sw - phase);
    copy_row(out, s + phase, filled);
    if (filled < n) {
      const int more = std::min(n - filled, phase);
      copy_row(out + filled, s, more);
      filled += more;
    }
    // out[0..filled) is now one whole period (or the whole row).
    const int period = filled;
    while (filled < n) {
      const int c = std::min(n - filled, filled - filled % period);
      copy_row(out + filled, out, c);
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
