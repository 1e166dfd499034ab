// The nine-part layout of plain and 1-bit masked pictures, and the row plan the alpha path shares.

#include <algorithm>
#include <vector>

#include "canvas/canvas_env.h"
#include "canvas/picture_impl.h"

namespace zazaviz::picture_detail {

namespace {

// Straight onto the canvas: plain copies, or with a 1-bit mask the mask by OR, then the colour
// by AND, from the same source area.
struct SurfaceOps {
  platform::DrawContext& dc;
  const platform::DrawContext& color;
  const platform::DrawContext* mask;

  void copy(Area d, int sx, int sy) {
    if (mask) platform::bit_blt(dc, d.x, d.y, d.w, d.h, *mask, sx, sy, platform::Rop::kOr);
    platform::bit_blt(dc, d.x, d.y, d.w, d.h, color, sx, sy,
                      mask ? platform::Rop::kAnd : platform::Rop::kCopy);
  }
  void stretch(Area d, Area s) {
    if (mask)
      platform::stretch_blt(dc, d.x, d.y, d.w, d.h, *mask, s.x, s.y, s.w, s.h, platform::Rop::kOr);
    platform::stretch_blt(dc, d.x, d.y, d.w, d.h, color, s.x, s.y, s.w, s.h,
                          mask ? platform::Rop::kAnd : platform::Rop::kCopy);
  }
  void tile(Area d, Area s) {
    if (mask)
      platform::tile_blt(dc, d.x, d.y, d.w, d.h, *mask, s.x, s.y, s.w, s.h, platform::Rop::kOr);
    platform::tile_blt(dc, d.x, d.y, d.w, d.h, color, s.x, s.y, s.w, s.h,
                       mask ? platform::Rop::kAnd : platform::Rop::kCopy);
  }
  void fill(Piece kind, Area d, int px, int py) {
    const std::uint32_t c = platform::get_pixel(color, px, py) & kColorBits;
    const std::uint32_t m = mask ? platform::get_pixel(*mask, px, py) : kWhite;
    switch (kind) {
      case Piece::kLeft:
      case Piece::kRight:
        if (m != kWhite) return;
        for (int i = 0; i < d.w; ++i) platform::vertical_line(dc, d.x + i, d.y, d.y + d.h, c);
        return;
      case Piece::kTop:
      case Piece::kBottom:
        for (int i = 0; i < d.h; ++i) {
          if (mask && !log_mask(m)) continue;
          platform::fill_rect(dc, {d.x, d.y + i, d.x + d.w, d.y + i + 1}, c);
        }
        return;
      case Piece::kCentre:
        if (mask && !log_mask(m)) return;
        platform::fill_rect(dc, {d.x, d.y, d.x + d.w, d.y + d.h}, c);
        return;
    }
  }
  // Logs the mask pixel of a row or centre fill; false when it marks the pixel transparent.
  static bool log_mask(std::uint32_t m) {
    canvas_env::log(u"ffill: mask_pix=" + canvas_env::decimal(m) + u"\n");
    return m != 0;
  }
};

}  // namespace

RowPlan plan_rows(const platform::Rect& vis, const Geometry& g, bool stretch, int s,
                  const Rect& dest) {
  RowPlan p;
  p.g = g;
  p.stretch = stretch;
  const int X = dest.left, Y = dest.top, W = dest.right - X, H = dest.bottom - Y;
  p.L = g.x1 - g.x0, p.R = g.x3 - g.x2, p.T = g.y1 - g.y0, p.B = g.y3 - g.y2;
  p.CW = g.x2 - g.x1, p.CH = g.y2 - g.y1;
  shrink(p.L, p.R, W);
  shrink(p.T, p.B, H);
  p.DW = W - p.L - p.R, p.DH = H - p.T - p.B;
  const auto clip_columns = [&](int from, int to, int source_at_from) {
    const int l = std::max(from, vis.left), r = std::min(to, vis.right);
    return RowPlan::Segment{l, std::max(l, r), source_at_from + (l - from)};
  };
  p.seg[0] = clip_columns(X, X + p.L, g.x0);
  p.seg[1] = clip_columns(X + p.L, X + p.L + p.DW, g.x1);
  p.seg[2] = clip_columns(X + p.L + p.DW, X + W, g.x3 - p.R);
  thread_local std::vector<int> middle;
  thread_local std::vector<ColumnRun> runs;
  const int n = p.seg[1].right - p.seg[1].left;
  middle.resize(static_cast<std::size_t>(n));
  // Destination column k of the middle reads k * CW / DW stretched, k % CW tiled: stepped from
  // the first visible one without a division per column.
  if (n > 0 && p.CW > 0) {
    const long long k0 = p.seg[1].left - (X + p.L);
    const int divisor = stretch ? p.DW : p.CW;
    const int step = stretch ? p.CW : 1;
    int q = static_cast<int>(k0 * step / divisor), r = static_cast<int>(k0 * step % divisor);
    const int qstep = step / divisor, rstep = step % divisor;
    for (int i = 0; i < n; ++i) {
      middle[static_cast<std::size_t>(i)] = g.x1 + (stretch ? q : r);
      q += qstep;
      r += rstep;
      if (r >= divisor) {
        r -= divisor;
        ++q;
      }
    }
  } else {
    std::fill(middle.begin(), middle.end(), g.x1);
  }
  // Enlarged: each source column over its run of destination columns.
  p.use_runs = stretch && p.CW > 0 && p.DW >= 2 * p.CW;
  runs.clear();
  if (p.use_runs)
    for (int c = 0; c < n;) {
      int e = c + 1;
      while (e < n && middle[static_cast<std::size_t>(e)] == middle[static_cast<std::size_t>(c)])
        ++e;
      runs.push_back({c, e - c, middle[static_cast<std::size_t>(c)]});
      c = e;
    }
  p.middle = &middle;
  p.runs = &runs;
  const auto piece = [&](RowPlan::Band& band, int i, int width, int height, int px, int py) {
    band.kind[i] = width <= 0 || height <= 0   ? RowPlan::kSkip
                   : width == s && height == s ? RowPlan::kFill
                                               : RowPlan::kCopy;
    band.fill_x[i] = px;
    band.fill_y[i] = py;
  };
  const RowPlan::Kind copy = RowPlan::kCopy;
  p.bands[0] = {Y, Y + p.T, {copy, copy, copy}, {}, {}};
  p.bands[1] = {Y + p.T, Y + p.T + p.DH, {copy, copy, copy}, {}, {}};
  p.bands[2] = {Y + p.T + p.DH, Y + H, {copy, copy, copy}, {}, {}};
  piece(p.bands[0], 1, p.CW, p.T, g.x1, g.y0);        // top edge
  piece(p.bands[1], 0, p.L, p.CH, g.x0, g.y1);        // left edge
  piece(p.bands[1], 1, p.CW, p.CH, g.x1, g.y1);       // centre
  piece(p.bands[1], 2, p.R, p.CH, g.x3 - p.R, g.y1);  // right edge
  piece(p.bands[2], 1, p.CW, p.B, g.x1, g.y3 - p.B);  // bottom edge
  return p;
}

// Plain pictures (no mask): straight into the canvas; a repeated source row is copied from the
// destination row made from it before.
void draw_plain_rows(platform::Bitmap& dst, const platform::Rect& vis,
                     const platform::Bitmap& color, const RowPlan& p) {
  thread_local std::vector<int> made;
  const int* const cols = p.middle->data();
  for (int b = 0; b < 3; ++b) {
    const RowPlan::Band& band = p.bands[b];
    const int top = std::max(band.top, vis.top), bottom = std::min(band.bottom, vis.bottom);
    if (top >= bottom) continue;
    made.assign(static_cast<std::size_t>(color.height()), -1);
    // A row whose three pieces are all drawn and side by side is repeated in one copy.
    const bool whole = p.seg[0].right == p.seg[1].left && p.seg[1].right == p.seg[2].left &&
                       std::none_of(band.kind, band.kind + 3,
                                    [&](RowPlan::Kind k) { return k == RowPlan::kSkip; });
    const int left = p.seg[0].left, width = p.seg[2].right - left;
    SourceRows source(p, b, top);
    for (int y = top; y < bottom; ++y) {
      const int sy = source.next();
      std::uint32_t* const d = dst.row(y);
      int& earlier = made[static_cast<std::size_t>(sy)];
      if (earlier >= 0 && whole) {
        platform::copy_row(d + left, dst.row(earlier) + left, width);
        earlier = y;
        continue;
      }
      for (int i = 0; i < 3; ++i) {
        const RowPlan::Segment& sg = p.seg[i];
        const int n = sg.right - sg.left;
        if (n <= 0 || band.kind[i] == RowPlan::kSkip) continue;
        if (earlier >= 0) {
          platform::copy_row(d + sg.left, dst.row(earlier) + sg.left, n);
        } else if (band.kind[i] == RowPlan::kFill) {
          std::fill_n(d + sg.left, n, color.pixel(band.fill_x[i], band.fill_y[i]) & kColorBits);
        } else if (i != 1) {
          platform::copy_row(d + sg.left, color.row(sy) + sg.source, n);
        } else {
          const std::uint32_t* const srow = color.row(sy);
          if (p.use_runs) {
            for (const ColumnRun& run : *p.runs)
              std::fill_n(d + sg.left + run.start, run.length, srow[run.column]);
          } else if (!p.stretch) {
            // Whole periods of the source centre, cut at both ends.
            for (int c = 0, o = cols[0] - p.g.x1; c < n; o = 0) {
              const int len = std::min(n - c, p.CW - o);
              platform::copy_row(d + sg.left + c, srow + p.g.x1 + o, len);
              c += len;
            }
          } else {
            for (int c = 0; c < n; ++c) d[sg.left + c] = srow[cols[c]];
          }
        }
      }
      earlier = y;
    }
  }
}

void draw_masked_pieces(platform::DrawContext& dc, const platform::DrawContext& color,
                        const platform::DrawContext* mask, const Geometry& g, bool stretch, int s,
                        const Rect& dest) {
  SurfaceOps ops{dc, color, mask};
  nine_part(g, stretch, s, dest, ops);
}

}  // namespace zazaviz::picture_detail
