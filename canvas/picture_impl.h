// The drawing of a picture, shared by its three files: the nine-part layout and the row plan
// (picture_nine_part.cpp), the alpha blending (picture_alpha.cpp) and the cache and paths
// (picture.cpp). Private to this library.
#pragma once

#include <cstdint>
#include <vector>

#include "canvas/geometry.h"
#include "platform/raster/bitmap.h"
#include "platform/raster/dc.h"

namespace zazaviz::picture_detail {

constexpr std::uint32_t kWhite = 0x00FFFFFFu;
constexpr std::uint32_t kColorBits = 0x00FFFFFFu;

struct Geometry {
  int x0, y0, x1, y1, x2, y2, x3, y3;
};

enum class Piece { kLeft, kRight, kTop, kBottom, kCentre };

struct Area {
  int x, y, w, h;
};

// Borders wider than the destination lose the excess evenly, the odd pixel from the second one.
inline void shrink(int& first, int& second, int extent) {
  if (first + second <= extent) return;
  const int e = first + second - extent;
  first -= e / 2;
  second -= (e + 1) / 2;
  if (first < 0) {
    first = 0;
    second = extent;
  } else if (second < 0) {
    second = 0;
    first = extent;
  }
}

// Lays the picture out over `dst`. Ops receives the unscaled corner copies, the tiled or
// stretched pieces, and the one-pixel pieces as fills with the colour of one source pixel.
template <class Ops>
void nine_part(const Geometry& g, bool stretch, int s, const Rect& dst, Ops& ops) {
  const int X = dst.left, Y = dst.top, X2 = dst.right, Y2 = dst.bottom;
  const int W = X2 - X, H = Y2 - Y;
  int L = g.x1 - g.x0, R = g.x3 - g.x2, T = g.y1 - g.y0, B = g.y3 - g.y2;
  const int CW = g.x2 - g.x1, CH = g.y2 - g.y1;
  shrink(L, R, W);
  shrink(T, B, H);
  const int DW = W - L - R, DH = H - T - B;

  if (L > 0 && T > 0) ops.copy({X, Y, L, T}, g.x0, g.y0);
  if (R > 0 && T > 0) ops.copy({X2 - R, Y, R, T}, g.x3 - R, g.y0);
  if (L > 0 && B > 0) ops.copy({X, Y2 - B, L, B}, g.x0, g.y3 - B);
  if (R > 0 && B > 0) ops.copy({X2 - R, Y2 - B, R, B}, g.x3 - R, g.y3 - B);

  const auto piece = [&](Piece kind, Area d, Area src) {
    if (d.w <= 0 || d.h <= 0 || src.w <= 0 || src.h <= 0) return;
    // Every piece's source is s x s exactly when its one-pixel rule applies (a one-pixel border,
    // edge or centre of the unscaled skin), and the pixel to use is the source's top-left one.
    if (src.w == s && src.h == s)
      ops.fill(kind, d, src.x, src.y);
    else if (stretch)
      ops.stretch(d, src);
    else
      ops.tile(d, src);
  };
  piece(Piece::kLeft, {X, Y + T, L, DH}, {g.x0, g.y0 + T, L, CH});
  piece(Piece::kRight, {X2 - R, Y + T, R, DH}, {g.x3 - R, g.y0 + T, R, CH});
  piece(Piece::kTop, {X + L, Y, DW, T}, {g.x0 + L, g.y0, CW, T});
  piece(Piece::kBottom, {X + L, Y2 - B, DW, B}, {g.x0 + L, g.y3 - B, CW, B});
  piece(Piece::kCentre, {X + L, Y + T, DW, DH}, {g.x1, g.y1, CW, CH});
}

struct ColumnRun {
  int start, length, column;
};

// Pictures whose corners all lie inside their bitmaps can be drawn row by row: each destination
// row is made of its three pieces (left border, middle, right border) in one go, and a row whose
// pieces read the same source row as an earlier row of the same band (top border rows, middle
// rows, bottom border rows) reuses it. The pieces, the one-pixel fills and the pixels are those
// of the nine-part drawing; only the order of the writes differs, which cannot show, as the
// pieces do not overlap.
struct RowPlan {
  enum Kind { kSkip, kCopy, kFill };
  struct Segment {
    int left, right;  // visible destination columns
    int source;       // source column of `left` for the borders
  };
  struct Band {
    int top, bottom;  // destination rows
    Kind kind[3];
    int fill_x[3], fill_y[3];  // the pixel a one-pixel piece takes
  };

  Geometry g;
  bool stretch;
  int L, R, T, B, CW, CH, DW, DH;
  Segment seg[3];
  Band bands[3];
  const std::vector<int>* middle;      // source columns of the middle segment
  const std::vector<ColumnRun>* runs;  // the same as runs, when enlarged
  bool use_runs;

  // The source row that destination row y of band b reads.
  int source_row(int b, int y) const {
    const int k = y - bands[b].top;
    if (b == 0) return g.y0 + k;
    if (b == 2) return g.y3 - B + k;
    if (CH <= 0) return g.y1;
    return stretch ? g.y1 + static_cast<int>(static_cast<long long>(k) * CH / DH) : g.y1 + k % CH;
  }
};

// The source rows of band b for destination rows from `top` on, one by one: those of
// RowPlan::source_row, stepped without a division per row.
class SourceRows {
 public:
  SourceRows(const RowPlan& p, int b, int top) : row_(p.source_row(b, top)) {
    if (b != 1) return;
    if (p.CH <= 0) {
      mode_ = kSame;
    } else if (!p.stretch) {
      mode_ = kTile;
      first_ = p.g.y1;
      end_ = p.g.y1 + p.CH;
    } else {
      // k * CH = q * DH + r, for k = 0, 1, ... from the band's first visible row.
      mode_ = kStretch;
      divisor_ = p.DH;
      r_ = static_cast<int>(static_cast<long long>(top - p.bands[1].top) * p.CH % p.DH);
      qstep_ = p.CH / p.DH;
      rstep_ = p.CH % p.DH;
    }
  }
  // The row for this destination row; the next call answers for the one below.
  int next() {
    const int v = row_;
    switch (mode_) {
      case kNext:
        ++row_;
        break;
      case kSame:
        break;
      case kTile:
        if (++row_ == end_) row_ = first_;
        break;
      case kStretch:
        row_ += qstep_;
        r_ += rstep_;
        if (r_ >= divisor_) {
          r_ -= divisor_;
          ++row_;
        }
        break;
    }
    return v;
  }

 private:
  enum Mode { kNext, kSame, kTile, kStretch };
  Mode mode_ = kNext;
  int row_;
  int first_ = 0, end_ = 0;
  int divisor_ = 1, r_ = 0, qstep_ = 0, rstep_ = 0;
};

inline bool inside_bitmap(const Geometry& g, const platform::Bitmap& b) {
  return g.x0 >= 0 && g.y0 >= 0 && g.x0 <= g.x1 && g.x1 <= g.x2 && g.x2 <= g.x3 && g.y0 <= g.y1 &&
         g.y1 <= g.y2 && g.y2 <= g.y3 && g.x3 <= b.width() && g.y3 <= b.height();
}

RowPlan plan_rows(const platform::Rect& vis, const Geometry& g, bool stretch, int s,
                  const Rect& dest);
// Plain pictures (no mask) inside their bitmaps, row by row into the canvas bitmap.
void draw_plain_rows(platform::Bitmap& dst, const platform::Rect& vis,
                     const platform::Bitmap& color, const RowPlan& p);
// Plain pictures and those with a 1-bit mask, piece by piece on the draw context.
void draw_masked_pieces(platform::DrawContext& dc, const platform::DrawContext& color,
                        const platform::DrawContext* mask, const Geometry& g, bool stretch, int s,
                        const Rect& dest);
// Alpha pictures inside their bitmaps, row by row (picture_alpha.cpp).
void blend_alpha_rows(platform::Bitmap& dst, const platform::Rect& vis,
                      const platform::Bitmap& color, const platform::Bitmap& mask,
                      const RowPlan& p);
// Alpha pictures piece by piece, limited to the visible part `vis` (picture_alpha.cpp).
void blend_alpha_pieces(platform::Bitmap& dst, const platform::Rect& vis,
                        const platform::Bitmap& color, const platform::Bitmap& mask,
                        const Geometry& g, bool stretch, int s, const Rect& dest);

}  // namespace zazaviz::picture_detail
