#include "canvas/picture.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "canvas/canvas.h"
#include "canvas/canvas_env.h"
#include "canvas/canvas_impl.h"
#include "canvas/hdc_selector.h"
#include "platform/raster/bmp.h"
#include "platform/raster/dc.h"

namespace zazaviz {

bool operator<(const PictureKey& a, const PictureKey& b) {
  if (a.scale != b.scale) return a.scale < b.scale;
  if (a.path != b.path) return a.path < b.path;
  return a.name < b.name;
}

// A plain picture drawn once at one size, kept so that later draws at that size are row copies.
struct Rendering {
  std::int32_t corners[8];
  bool stretch;
  Size size;
  std::unique_ptr<platform::Bitmap> pixels;
};

struct PictureEntry {
  const PictureKey* key = nullptr;  // the map's own copy
  long refs = 0;
  PictureBitmap bitmap;
  std::vector<Rendering> renderings;  // most recently used last
};

namespace {

using Cache = std::map<PictureKey, PictureEntry>;
Cache* cache = nullptr;
long live_pictures = 0;

void picture_born() {
  if (live_pictures++ == 0) cache = new Cache;
}

void picture_died() {
  if (--live_pictures == 0) {
    delete cache;
    cache = nullptr;
  }
}

constexpr std::uint32_t kWhite = 0x00FFFFFFu;
constexpr std::uint32_t kColorBits = 0x00FFFFFFu;
// Larger enlargements count as bitmaps that cannot be created.
constexpr long long kMaxPixels = 64LL * 1024 * 1024;

// --- loading ---

bool is_separator(char16_t c) {
  return c == u'\\' || c == u'/';
}

std::u16string folder_of(const std::u16string& skin_path) {
  const std::size_t sep = skin_path.find_last_of(u"\\/");
  return sep == std::u16string::npos ? std::u16string() : skin_path.substr(0, sep + 1);
}

std::u16string file_name(const std::u16string& skin_path, const std::u16string& name,
                         const char16_t* suffix) {
  return folder_of(skin_path) + name + suffix + u".bmp";
}

// A picture name comes from the skin file, so it may only name files in the skin's folder or
// below it: no ".." step, and, when the skin's path has no folder part (the name then starts the
// path), no leading separator and no leading "%" (a path macro). Anything else, "%" and ":"
// included, is ordinary text after the folder.
bool stays_in_skin_folder(const std::u16string& skin_path, const std::u16string& name) {
  if (name.empty()) return false;
  if (folder_of(skin_path).empty() && (is_separator(name.front()) || name.front() == u'%'))
    return false;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = start;
    while (end < name.size() && !is_separator(name[end])) ++end;
    if (name.compare(start, end - start, u"..") == 0) return false;
    start = end + 1;
  }
  return true;
}

// The colour file and its mask, unchanged.
bool load_files(const std::u16string& skin_path, const std::u16string& name, PictureBitmap& out) {
  if (!stays_in_skin_folder(skin_path, name)) return false;
  auto color = canvas_env::load_bitmap(file_name(skin_path, name, u""));
  if (!color) return false;
  out.width = color->width();
  out.height = color->height();
  out.color = std::make_unique<platform::Bitmap>(std::move(*color));
  if (auto mask = canvas_env::load_bitmap(file_name(skin_path, name, u"_1"))) {
    out.mask = std::make_unique<platform::Bitmap>(std::move(*mask));
  } else if (auto alpha = canvas_env::load_bitmap(file_name(skin_path, name, u"_8"))) {
    out.mask = std::make_unique<platform::Bitmap>(std::move(*alpha));
    out.alpha_mask = true;
  }
  return true;
}

// A new bitmap of (width x s, height x s) stretched from the (width, height) area of `from`.
std::unique_ptr<platform::Bitmap> enlarge(const platform::Bitmap& from, int width, int height,
                                          int s) {
  const long long w = static_cast<long long>(width) * s;
  const long long h = static_cast<long long>(height) * s;
  if (w <= 0 || h <= 0 || w * h > kMaxPixels) return nullptr;
  auto to = std::make_unique<platform::Bitmap>(static_cast<int>(w), static_cast<int>(h));
  platform::stretch_blit(*to, platform::bounds_of(*to), 0, 0, to->width(), to->height(), from, 0, 0,
                         width, height, platform::Rop::kCopy);
  return to;
}

PictureBitmap load(const PictureKey& key) {
  PictureBitmap bmp;
  bmp.scale = key.scale;
  if (key.scale != 1 &&
      load_files(key.path, key.name + u"_x" + canvas_env::decimal(key.scale), bmp))
    return bmp;  // drawn for this scale already
  if (!load_files(key.path, key.name, bmp) || key.scale == 1) return bmp;

  using canvas_env::decimal;
  auto color = enlarge(*bmp.color, bmp.width, bmp.height, key.scale);
  canvas_env::log(u"bmp: Width=" + decimal(bmp.width) + u" Height=" + decimal(bmp.height) +
                  u" bmBitsPixel=" + decimal(platform::kBitmapBitsPerPixel) + u" bmPlanes=" +
                  decimal(platform::kBitmapPlanes) + u"\n");
  std::unique_ptr<platform::Bitmap> mask;
  if (bmp.mask) {
    mask = enlarge(*bmp.mask, bmp.width, bmp.height, key.scale);
    canvas_env::log(u"bitmap_info_a: bmBitsPixel=" + decimal(platform::kBitmapBitsPerPixel) +
                    u" bmPlanes=" + decimal(platform::kBitmapPlanes) + u"\n");
  }
  if (!color || (bmp.mask && !mask)) {
    bmp.color.reset();
    bmp.mask.reset();
    return bmp;
  }
  bmp.color = std::move(color);
  bmp.mask = std::move(mask);
  return bmp;
}

// --- nine-part drawing ---

struct Geometry {
  int x0, y0, x1, y1, x2, y2, x3, y3;
};

enum class Piece { kLeft, kRight, kTop, kBottom, kCentre };

struct Area {
  int x, y, w, h;
};

// Borders wider than the destination lose the excess evenly, the odd pixel from the second one.
void shrink(int& first, int& second, int extent) {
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

// A row copy; short rows (the borders) are not worth a library call.
inline void copy_pixels(std::uint32_t* d, const std::uint32_t* src, int n) {
  if (n <= 16) {
    for (int i = 0; i < n; ++i) d[i] = src[i];
  } else {
    std::memcpy(d, src, static_cast<std::size_t>(n) * 4);
  }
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

bool inside_bitmap(const Geometry& g, const platform::Bitmap& b) {
  return g.x0 >= 0 && g.y0 >= 0 && g.x0 <= g.x1 && g.x1 <= g.x2 && g.x2 <= g.x3 && g.y0 <= g.y1 &&
         g.y1 <= g.y2 && g.y2 <= g.y3 && g.x3 <= b.width() && g.y3 <= b.height();
}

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
  for (int i = 0; i < n; ++i) {
    const int k = p.seg[1].left + i - (X + p.L);
    middle[static_cast<std::size_t>(i)] =
        g.x1 + (p.CW <= 0 ? 0
                : stretch ? static_cast<int>(static_cast<long long>(k) * p.CW / p.DW)
                          : k % p.CW);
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
    for (int y = top; y < bottom; ++y) {
      const int sy = p.source_row(b, y);
      std::uint32_t* const d = dst.row(y);
      int& earlier = made[static_cast<std::size_t>(sy)];
      for (int i = 0; i < 3; ++i) {
        const RowPlan::Segment& sg = p.seg[i];
        const int n = sg.right - sg.left;
        if (n <= 0 || band.kind[i] == RowPlan::kSkip) continue;
        if (earlier >= 0) {
          copy_pixels(d + sg.left, dst.row(earlier) + sg.left, n);
        } else if (band.kind[i] == RowPlan::kFill) {
          std::fill_n(d + sg.left, n, color.pixel(band.fill_x[i], band.fill_y[i]) & kColorBits);
        } else if (i != 1) {
          copy_pixels(d + sg.left, color.row(sy) + sg.source, n);
        } else {
          const std::uint32_t* const srow = color.row(sy);
          if (p.use_runs) {
            for (const ColumnRun& run : *p.runs)
              std::fill_n(d + sg.left + run.start, run.length, srow[run.column]);
          } else if (!p.stretch) {
            // Whole periods of the source centre, cut at both ends.
            for (int c = 0, o = cols[0] - p.g.x1; c < n; o = 0) {
              const int len = std::min(n - c, p.CW - o);
              copy_pixels(d + sg.left + c, srow + p.g.x1 + o, len);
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

// d = (d * 256 + (S - d) * A) / 256 for each colour channel, S's colour being c and its alpha A
// the blue byte of the mask m; the result carries no alpha. Computed as the equal
// (d * (256 - A) + c * A) >> 8, which never exceeds 255 * 256 and so fits a 16-bit lane: red and
// blue side by side in the two halves of a word, green in the low half of another, eight pixels
// at a time in 16-bit multiplies. On x86 a second copy for AVX2 is picked at start-up.
// (Not under the sanitizers: the copy is picked by a resolver that runs before they are ready.)
template <int kBytes>
struct Vectors {
  typedef std::uint32_t Pixels __attribute__((vector_size(kBytes)));
  typedef std::uint16_t Lanes __attribute__((vector_size(kBytes)));
};

// The same with S given premultiplied: red and blue times A in the two halves of `rb`, green
// times A in the low half of `ga` and 256 - A in its high half. Half the work per pixel for rows
// that are blended more than once.
template <int kBytes>
[[gnu::always_inline]] inline std::size_t blend_block_pre(std::uint32_t* d,
                                                          const std::uint32_t* rb_pre,
                                                          const std::uint32_t* ga_pre,
                                                          std::size_t i) {
  using Pixels = typename Vectors<kBytes>::Pixels;
  using Lanes = typename Vectors<kBytes>::Lanes;
  Pixels dv, rbv, gav;
  std::memcpy(&dv, d + i, sizeof dv);
  std::memcpy(&rbv, rb_pre + i, sizeof rbv);
  std::memcpy(&gav, ga_pre + i, sizeof gav);
  const Pixels na_high = gav & 0xFFFF0000u;
  const Lanes lna = reinterpret_cast<Lanes>(na_high | na_high >> 16);
  const Lanes rb =
      (reinterpret_cast<Lanes>(dv & 0xFF00FFu) * lna + reinterpret_cast<Lanes>(rbv)) >> 8;
  const Lanes g =
      (reinterpret_cast<Lanes>(dv >> 8 & 0xFFu) * lna + reinterpret_cast<Lanes>(gav & 0xFFFFu)) >>
      8;
  const Pixels out = reinterpret_cast<Pixels>(rb) | reinterpret_cast<Pixels>(g) << 8;
  std::memcpy(d + i, &out, sizeof out);
  return sizeof(Pixels) / sizeof(std::uint32_t);
}

[[gnu::always_inline]] inline void premultiply_one(std::uint32_t m, std::uint32_t c,
                                                   std::uint32_t& rb, std::uint32_t& ga) {
  const std::uint32_t a = m & 0xFFu;
  rb = (c & 0xFF00FFu) * a;
  ga = (c >> 8 & 0xFFu) * a | (256 - a) << 16;
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && \
    !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
#define METRONOME_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define METRONOME_VECTOR_CLONES
#endif

[[gnu::always_inline]] inline void premultiply(std::uint32_t* __restrict rb,
                                               std::uint32_t* __restrict ga,
                                               const std::uint32_t* __restrict m,
                                               const std::uint32_t* __restrict c, int n) {
  for (int i = 0; i < n; ++i) premultiply_one(m[i], c[i], rb[i], ga[i]);
}

[[gnu::always_inline]] inline void blend_premultiplied_run(std::uint32_t* __restrict d,
                                                           const std::uint32_t* __restrict rb,
                                                           const std::uint32_t* __restrict ga,
                                                           std::size_t count) {
  std::size_t i = 0;
  while (i + 8 <= count) i += blend_block_pre<32>(d, rb, ga, i);
  if (i + 4 <= count) i += blend_block_pre<16>(d, rb, ga, i);
  for (; i < count; ++i) {
    const std::uint32_t na = ga[i] >> 16, dv = d[i];
    d[i] = (((dv & 0xFF00FFu) * na + rb[i]) >> 8 & 0xFF00FFu) |
           (((dv >> 8 & 0xFFu) * na + (ga[i] & 0xFFFFu)) & 0xFF00u);
  }
}

[[gnu::always_inline]] inline void blend_premultiplied(std::uint32_t* __restrict d,
                                                       const std::uint32_t* __restrict rb,
                                                       const std::uint32_t* __restrict ga, int n) {
  blend_premultiplied_run(d, rb, ga, static_cast<std::size_t>(n));
}

// One destination row over a tiled, premultiplied source row of `period` pixels, starting
// `phase` pixels in.
[[gnu::always_inline]] inline void blend_tiled_premultiplied(std::uint32_t* __restrict d,
                                                             const std::uint32_t* __restrict rb,
                                                             const std::uint32_t* __restrict ga,
                                                             int period, int phase, int n) {
  for (int i = 0, p = phase; i < n; p = 0) {
    const int len = std::min(n - i, period - p);
    blend_premultiplied_run(d + i, rb + p, ga + p, static_cast<std::size_t>(len));
    i += len;
  }
}

// Source offsets for destination offsets from `first` on, one by one: off * source / extent
// when stretching (nearest neighbour, as the raster copies map), off % source when tiling; stepped
// without a division per offset.
class Stepper {
 public:
  Stepper(int first, int source, int extent, bool stretched)
      : source_(source), extent_(stretched ? extent : source), stretched_(stretched) {
    const long long start = static_cast<long long>(first) * (stretched ? source : 1);
    q_ = stretched ? start / extent_ : 0;
    r_ = stretched ? start % extent_ : first % source;
  }
  int next() {
    if (!stretched_) {
      const int v = static_cast<int>(r_);
      if (++r_ == source_) r_ = 0;
      return v;
    }
    const int v = static_cast<int>(q_);
    r_ += source_;
    while (r_ >= extent_) {
      r_ -= extent_;
      ++q_;
    }
    return v;
  }

 private:
  long long source_, extent_, q_ = 0, r_ = 0;
  bool stretched_;
};

// Rows of mask and colour values for the pieces that are not read straight from the bitmaps
// (stretched pieces, solid fills, sources hanging off their bitmap), kept between draws so that
// drawing does not allocate.
struct Rows {
  std::vector<std::uint32_t> mask, color, rb, ga;
  void resize(int n) {
    if (mask.size() < static_cast<std::size_t>(n)) {
      for (auto* v : {&mask, &color, &rb, &ga}) v->resize(static_cast<std::size_t>(n));
    }
  }
  // The gathered mask and colour rows made ready for blending.
  [[gnu::always_inline]] void premultiply(int n) {
    zazaviz::premultiply(rb.data(), ga.data(), mask.data(), color.data(), n);
  }
  [[gnu::always_inline]] void blend_into(std::uint32_t* d, int n) const {
    blend_premultiplied(d, rb.data(), ga.data(), n);
  }
};

// The alpha path in one pass: every piece blends its part of the colour bitmap, with its mask's
// level as alpha, straight into the canvas, limited to the visible part `vis` of the destination.
// The same pixels as laying the mask and the colour out into buffers by the nine-part drawing and
// blending those: the pieces do not overlap, and where a piece's mask is missing (outside its
// bitmap) the level is 0, which leaves the canvas as it is.
struct Run {
  int start, length, column;
};

// Tiled pieces narrower than this blend runs of repeated periods instead of one period at a time.
constexpr int kMinRun = 64;

struct AlphaOps {
  platform::Bitmap& dst;
  platform::Rect vis;  // the visible part of the destination
  const platform::Bitmap& color;
  const platform::Bitmap& mask;

  platform::Rect visible(Area d) const {
    return platform::intersect(platform::Rect{d.x, d.y, d.x + d.w, d.y + d.h}, vis);
  }
  bool inside(const platform::Bitmap& b, Area s) const {
    return s.x >= 0 && s.y >= 0 && s.x + s.w <= b.width() && s.y + s.h <= b.height();
  }

  void copy(Area d, int sx, int sy) { tile(d, {sx, sy, d.w, d.h}); }
  void tile(Area d, Area s) const;
  void stretch(Area d, Area s) const;
  void fill(Piece, Area d, int px, int py) const;

  // The pieces' loops, compiled into the vector copies below.
  [[gnu::always_inline]] void tile_rows(Area d, Area s) const {
    const platform::Rect r = visible(d);
    if (r.empty()) return;
    if (!inside(mask, s) || !inside(color, s)) return mapped_rows(d, s, r, false);
    const int n = r.width();
    const int phase = (r.left - d.x) % s.w;
    // The source columns this piece reads: part of one period when the piece is narrower, else
    // whole periods, repeated up to a run long enough for the vector loop.
    const bool part = phase + n <= s.w;
    const int lo = part ? phase : 0;
    const int period = part ? n : s.w * (s.w >= kMinRun ? 1 : (kMinRun + s.w - 1) / s.w);
    // Each source row is premultiplied once, when the first destination row needs it.
    thread_local Rows rows;
    thread_local std::vector<int> slots;
    rows.resize(period * std::min(s.h, r.height()));
    slots.assign(static_cast<std::size_t>(s.h), -1);
    int row = (r.top - d.y) % s.h;
    int used = 0;
    for (int y = r.top; y < r.bottom; ++y) {
      int& k = slots[static_cast<std::size_t>(row)];
      std::uint32_t* const rb = rows.rb.data() + static_cast<std::ptrdiff_t>(used) * period;
      std::uint32_t* const ga = rows.ga.data() + static_cast<std::ptrdiff_t>(used) * period;
      if (k < 0) {
        k = used++;
        const int first = part ? n : s.w;
        premultiply(rb, ga, mask.row(s.y + row) + s.x + lo, color.row(s.y + row) + s.x + lo, first);
        for (int i = first; i < period; i += first) {
          std::memcpy(rb + i, rb, static_cast<std::size_t>(first) * 4);
          std::memcpy(ga + i, ga, static_cast<std::size_t>(first) * 4);
        }
      }
      const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(k) * period;
      blend_tiled_premultiplied(dst.row(y) + r.left, rows.rb.data() + at, rows.ga.data() + at,
                                period, part ? 0 : phase, n);
      if (++row == s.h) row = 0;
    }
  }

  [[gnu::always_inline]] void stretch_rows(Area d, Area s) const {
    if (d.w == s.w && d.h == s.h) return tile_rows(d, s);
    const platform::Rect r = visible(d);
    if (!r.empty()) mapped_rows(d, s, r, true);
  }

  // Pieces whose source columns are gathered: each source row is gathered once into a row of
  // mask and colour values and blended into every destination row that repeats it.
  [[gnu::always_inline]] void mapped_rows(Area d, Area s, const platform::Rect& r,
                                          bool stretched) const {
    thread_local std::vector<int> columns;
    thread_local Rows rows;
    const int n = r.width();
    columns.resize(static_cast<std::size_t>(n));
    rows.resize(n);
    int* const cols = columns.data();
    std::uint32_t* const row_mask = rows.mask.data();
    std::uint32_t* const row_color = rows.color.data();
    Stepper x_map(r.left - d.x, s.w, d.w, stretched);
    for (int i = 0; i < n; ++i) cols[i] = s.x + x_map.next();
    // Inside both bitmaps (the usual case) the gathering needs no bounds checks.
    bool inside = s.y >= 0 && s.y + s.h <= std::min(mask.height(), color.height());
    const int limit = std::min(mask.width(), color.width());
    for (int i = 0; i < n && inside; ++i) inside = cols[i] >= 0 && cols[i] < limit;
    Stepper y_map(r.top - d.y, s.h, d.h, stretched);
    // Enlarged pieces repeat each source column over a run of destination columns: such a row
    // is made as one premultiplied value filled over each run.
    thread_local std::vector<Run> runs;
    runs.clear();
    if (inside && stretched && d.w >= 2 * s.w)
      for (int i = 0; i < n;) {
        int j = i + 1;
        while (j < n && cols[j] == cols[i]) ++j;
        runs.push_back({i, j - i, cols[i]});
        i = j;
      }
    int gathered = -1;
    for (int y = r.top; y < r.bottom; ++y) {
      const int sy = s.y + y_map.next();
      if (sy != gathered && !runs.empty()) {
        const std::uint32_t* mr = mask.row(sy);
        const std::uint32_t* cr = color.row(sy);
        for (const Run& run : runs) {
          std::uint32_t rb, ga;
          premultiply_one(mr[run.column], cr[run.column], rb, ga);
          std::fill_n(rows.rb.data() + run.start, run.length, rb);
          std::fill_n(rows.ga.data() + run.start, run.length, ga);
        }
        gathered = sy;
      } else if (sy != gathered && inside) {
        const std::uint32_t* mr = mask.row(sy);
        const std::uint32_t* cr = color.row(sy);
        for (int i = 0; i < n; ++i) {
          row_mask[i] = mr[cols[i]];
          row_color[i] = cr[cols[i]];
        }
      } else if (sy != gathered) {
        gather(row_mask, mask, sy, cols, n);
        gather(row_color, color, sy, cols, n);
      }
      if (sy != gathered) rows.premultiply(n);
      gathered = sy;
      rows.blend_into(dst.row(y) + r.left, n);
    }
  }
  // Row sy of `b` at the gathered columns; 0 outside the bitmap.
  static void gather(std::uint32_t* out, const platform::Bitmap& b, int sy, const int* cols,
                     int n) {
    const bool row_in = sy >= 0 && sy < b.height();
    const std::uint32_t* src = row_in ? b.row(sy) : nullptr;
    for (int i = 0; i < n; ++i) {
      const int sx = cols[i];
      out[i] = row_in && sx >= 0 && sx < b.width() ? src[sx] : 0u;
    }
  }

  // A one-pixel piece: the source pixel's colour at its mask's level, all over the piece.
  [[gnu::always_inline]] void fill_rows(Area d, int px, int py) const {
    const platform::Rect r = visible(d);
    if (r.empty()) return;
    thread_local Rows rows;
    const int n = r.width();
    rows.resize(n);
    std::fill_n(rows.mask.data(), n, platform::get_pixel(mask, px, py) & kColorBits);
    std::fill_n(rows.color.data(), n, platform::get_pixel(color, px, py) & kColorBits);
    rows.premultiply(n);
    for (int y = r.top; y < r.bottom; ++y) rows.blend_into(dst.row(y) + r.left, n);
  }
};

// Alpha pictures inside their bitmaps: each destination row's premultiplied source (the mask's
// level and the colour, all three pieces) is made for the whole visible row and blended in one
// pass. A stretched row that repeats the source row above reuses the row made for it, and the
// rows of a tiled middle of at most kKeptRows source rows are kept for the rows that repeat them.
constexpr int kKeptRows = 64;

METRONOME_VECTOR_CLONES void draw_alpha_rows(platform::Bitmap& dst, const platform::Rect& vis,
                                             const platform::Bitmap& color,
                                             const platform::Bitmap& mask, const RowPlan& p) {
  const int W = vis.width();
  thread_local std::vector<std::uint32_t> rb_rows, ga_rows;
  thread_local std::vector<int> slot_of;
  const int* const cols = p.middle->data();
  const auto make = [&](const RowPlan::Band& band, int sy, std::uint32_t* rb, std::uint32_t* ga) {
    const std::uint32_t* const mr = mask.row(sy);
    const std::uint32_t* const cr = color.row(sy);
    for (int i = 0; i < 3; ++i) {
      const RowPlan::Segment& sg = p.seg[i];
      const int n = sg.right - sg.left, at = sg.left - vis.left;
      if (n <= 0) continue;
      if (band.kind[i] != RowPlan::kCopy) {
        // Nothing drawn is level 0; a one-pixel piece is its pixel at its mask's level.
        std::uint32_t r = 0, q = 256u << 16;
        if (band.kind[i] == RowPlan::kFill)
          premultiply_one(platform::get_pixel(mask, band.fill_x[i], band.fill_y[i]) & kColorBits,
                          platform::get_pixel(color, band.fill_x[i], band.fill_y[i]) & kColorBits,
                          r, q);
        std::fill_n(rb + at, n, r);
        std::fill_n(ga + at, n, q);
      } else if (i != 1) {
        premultiply(rb + at, ga + at, mr + sg.source, cr + sg.source, n);
      } else if (p.use_runs) {
        for (const ColumnRun& run : *p.runs) {
          std::uint32_t r, q;
          premultiply_one(mr[run.column], cr[run.column], r, q);
          std::fill_n(rb + at + run.start, run.length, r);
          std::fill_n(ga + at + run.start, run.length, q);
        }
      } else if (!p.stretch) {
        for (int c = 0, o = cols[0] - p.g.x1; c < n; o = 0) {
          const int len = std::min(n - c, p.CW - o);
          premultiply(rb + at + c, ga + at + c, mr + p.g.x1 + o, cr + p.g.x1 + o, len);
          c += len;
        }
      } else {
        for (int c = 0; c < n; ++c)
          premultiply_one(mr[cols[c]], cr[cols[c]], rb[at + c], ga[at + c]);
      }
    }
  };
  for (int b = 0; b < 3; ++b) {
    const RowPlan::Band& band = p.bands[b];
    const int top = std::max(band.top, vis.top), bottom = std::min(band.bottom, vis.bottom);
    if (top >= bottom) continue;
    const bool keep = b == 1 && !p.stretch && p.CH > 0 && p.CH <= kKeptRows && bottom - top > p.CH;
    const int slots = keep ? p.CH : 1;
    const std::size_t need = static_cast<std::size_t>(slots) * static_cast<std::size_t>(W);
    if (rb_rows.size() < need) {
      rb_rows.resize(need);
      ga_rows.resize(need);
    }
    slot_of.assign(static_cast<std::size_t>(color.height()), -1);
    int used = 0, last = -1;
    for (int y = top; y < bottom; ++y) {
      const int sy = p.source_row(b, y);
      int slot = 0;
      if (keep) {
        int& k = slot_of[static_cast<std::size_t>(sy)];
        if (k < 0) {
          k = used++;
          make(band, sy, rb_rows.data() + static_cast<std::size_t>(k) * W,
               ga_rows.data() + static_cast<std::size_t>(k) * W);
        }
        slot = k;
      } else if (sy != last) {
        make(band, sy, rb_rows.data(), ga_rows.data());
      }
      last = sy;
      const std::size_t at = static_cast<std::size_t>(slot) * static_cast<std::size_t>(W);
      blend_premultiplied(dst.row(y) + vis.left, rb_rows.data() + at, ga_rows.data() + at, W);
    }
  }
}

METRONOME_VECTOR_CLONES void alpha_tile(const AlphaOps& ops, Area d, Area s) {
  ops.tile_rows(d, s);
}
METRONOME_VECTOR_CLONES void alpha_stretch(const AlphaOps& ops, Area d, Area s) {
  ops.stretch_rows(d, s);
}
METRONOME_VECTOR_CLONES void alpha_fill(const AlphaOps& ops, Area d, int px, int py) {
  ops.fill_rows(d, px, py);
}

void AlphaOps::tile(Area d, Area s) const {
  alpha_tile(*this, d, s);
}
void AlphaOps::stretch(Area d, Area s) const {
  alpha_stretch(*this, d, s);
}
void AlphaOps::fill(Piece, Area d, int px, int py) const {
  alpha_fill(*this, d, px, py);
}

}  // namespace

Picture::Picture() {
  picture_born();
}

Picture::Picture(const std::u16string& skin_path, const std::u16string& name, bool stretch,
                 int scale)
    : stretch_(stretch) {
  picture_born();
  PictureKey key{skin_path, name, scale};
  auto it = cache->find(key);
  if (it == cache->end()) {
    PictureBitmap bmp = load(key);
    it = cache->emplace(std::move(key), PictureEntry{}).first;
    it->second.key = &it->first;
    it->second.bitmap = std::move(bmp);
  }
  entry_ = &it->second;
  ++entry_->refs;
  x3_ = x2_ = entry_->bitmap.width;
  y3_ = y2_ = entry_->bitmap.height;
}

Picture::Picture(const Picture& other)
    : entry_(other.entry_),
      x0_(other.x0_),
      y0_(other.y0_),
      x1_(other.x1_),
      y1_(other.y1_),
      x2_(other.x2_),
      y2_(other.y2_),
      x3_(other.x3_),
      y3_(other.y3_),
      stretch_(other.stretch_) {
  picture_born();
  if (entry_) ++entry_->refs;
}

Picture& Picture::operator=(const Picture& other) {
  // Taken first: `other` may be this handle.
  PictureEntry* const entry = other.entry_;
  if (entry) ++entry->refs;
  release();
  entry_ = entry;
  x0_ = other.x0_, y0_ = other.y0_, x1_ = other.x1_, y1_ = other.y1_;
  x2_ = other.x2_, y2_ = other.y2_, x3_ = other.x3_, y3_ = other.y3_;
  stretch_ = other.stretch_;
  return *this;
}

Picture::~Picture() {
  release();
  picture_died();
}

void Picture::release() {
  if (!entry_) return;
  if (--entry_->refs == 0) cache->erase(cache->find(*entry_->key));
  entry_ = nullptr;
}

bool Picture::is_loaded() const {
  return entry_ && entry_->bitmap.loaded();
}

const PictureBitmap* Picture::bitmap() const {
  return entry_ ? &entry_->bitmap : nullptr;
}

namespace {

constexpr std::size_t kRenderingsPerEntry = 16;
constexpr long long kMaxRenderingPixels = 1024LL * 1024;

// Whether the nine parts of `g` drawn at `width` x `height` paint every pixel: no piece with room
// in the destination lacks pixels in the source (the plan's skipped pieces).
bool paints_all(const Geometry& g, int width, int height) {
  int L = g.x1 - g.x0, R = g.x3 - g.x2, T = g.y1 - g.y0, B = g.y3 - g.y2;
  shrink(L, R, width);
  shrink(T, B, height);
  const int DW = width - L - R, DH = height - T - B;
  const bool no_columns = g.x2 - g.x1 <= 0, no_rows = g.y2 - g.y1 <= 0;
  if (no_columns && DW > 0 && (T > 0 || B > 0 || DH > 0)) return false;  // edges, centre
  if (no_rows && DH > 0 && (L > 0 || R > 0 || DW > 0)) return false;
  return true;
}

// The plain picture (corners `g`) drawn at `size`, from the entry's renderings or made now; null
// when it is too large to keep.
const platform::Bitmap* rendering(PictureEntry& entry, const Geometry& g, bool stretch, Size size) {
  if (static_cast<long long>(size.width) * size.height > kMaxRenderingPixels) return nullptr;
  const std::int32_t corners[8] = {g.x0, g.y0, g.x1, g.y1, g.x2, g.y2, g.x3, g.y3};
  std::vector<Rendering>& list = entry.renderings;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->size == size && it->stretch == stretch &&
        std::equal(corners, corners + 8, it->corners)) {
      std::rotate(it, it + 1, list.end());
      return list.back().pixels.get();
    }
  }
  // A picture with holes shows what lies under it, which a rendering cannot hold.
  if (!paints_all(g, size.width, size.height)) return nullptr;
  const platform::Rect all{0, 0, size.width, size.height};
  const PictureBitmap& bmp = entry.bitmap;
  auto pixels = std::make_unique<platform::Bitmap>(size.width, size.height);
  draw_plain_rows(*pixels, all, *bmp.color,
                  plan_rows(all, g, stretch, bmp.scale, Rect(Point{0, 0}, size)));
  if (list.size() == kRenderingsPerEntry) list.erase(list.begin());
  Rendering r{{}, stretch, size, std::move(pixels)};
  std::copy(corners, corners + 8, r.corners);
  list.push_back(std::move(r));
  return list.back().pixels.get();
}

}  // namespace

void Picture::draw(Canvas& canvas, Point origin, Size size) const {
  if (size.width <= 0 || size.height <= 0 || !is_loaded()) return;
  PictureBitmap& bmp = entry_->bitmap;
  platform::DrawContext& surface = canvas.impl().surface;
  const Geometry g{x0_, y0_, x1_, y1_, x2_, y2_, x3_, y3_};
  HDCSelector color(surface, bmp.color.get());
  HDCSelector mask(surface, bmp.mask.get());

  if (!bmp.mask && surface.bitmap()) {
    const platform::Rect dest{origin.x, origin.y, origin.x + size.width, origin.y + size.height};
    const platform::Rect vis = platform::intersect(platform::intersect(dest, surface.clip()),
                                                   bounds_of(*surface.bitmap()));
    if (vis.empty()) return;
    if (inside_bitmap(g, *bmp.color)) {
      // Drawn at this size before: its rows copied (a face repainted in part, the background
      // under a control).
      if (const platform::Bitmap* r = rendering(*entry_, g, stretch_, size)) {
        platform::Bitmap& dst = *surface.bitmap();
        for (int y = vis.top; y < vis.bottom; ++y)
          copy_pixels(dst.row(y) + vis.left, r->row(y - origin.y) + (vis.left - origin.x),
                      vis.right - vis.left);
        return;
      }
      return draw_plain_rows(*surface.bitmap(), vis, *bmp.color,
                             plan_rows(vis, g, stretch_, bmp.scale, Rect(origin, size)));
    }
  }
  if (!bmp.alpha_mask) {
    SurfaceOps ops{surface, *color.dc(), mask.dc()};
    nine_part(g, stretch_, bmp.scale, Rect(origin, size), ops);
    return;
  }

  // D, the copy of the canvas under the destination that is blended and copied back under the
  // clip, is the canvas itself, and S, the mask's level as alpha under the picture's colour, is
  // read straight from the two bitmaps piece by piece: the same pixels as the buffers would give,
  // with one read of the picture and one read and write of the canvas.
  platform::Bitmap* canvas_bitmap = surface.bitmap();
  if (!canvas_bitmap) return;
  const platform::Rect dest{origin.x, origin.y, origin.x + size.width, origin.y + size.height};
  const platform::Rect vis =
      platform::intersect(platform::intersect(dest, surface.clip()), bounds_of(*canvas_bitmap));
  if (vis.empty()) return;
  if (inside_bitmap(g, *bmp.color) && inside_bitmap(g, *bmp.mask))
    return draw_alpha_rows(*canvas_bitmap, vis, *bmp.color, *bmp.mask,
                           plan_rows(vis, g, stretch_, bmp.scale, Rect(origin, size)));
  AlphaOps ops{*canvas_bitmap, vis, *bmp.color, *bmp.mask};
  nine_part(g, stretch_, bmp.scale, Rect(origin, size), ops);
}

namespace {

// One coordinate of a destination point mapped into the bitmap; false when outside.
bool map_coordinate(int p, int origin, int extent, int c0, int c1, int c2, int c3, bool stretch,
                    int& out) {
  if (p < origin || p >= origin + extent) return false;
  const int off = p - origin, lead = c1 - c0, trail = c3 - c2, dim = extent;
  if (off <= lead)
    out = c0 + off;
  else if (off >= dim - trail)
    out = c3 - (dim - off);
  else if (stretch)
    out = c1 +
          static_cast<int>(static_cast<long long>(off - lead) * (c2 - c1) / (dim - trail - lead));
  else
    out = c2 == c1 ? 0 : c1 + (off - lead) % (c2 - c1);
  return true;
}

}  // namespace

bool Picture::covers(Size size) const {
  if (size.width <= 0 || size.height <= 0 || !is_loaded()) return false;
  const PictureBitmap& bmp = entry_->bitmap;
  const Geometry g{x0_, y0_, x1_, y1_, x2_, y2_, x3_, y3_};
  return !bmp.mask && inside_bitmap(g, *bmp.color) && paints_all(g, size.width, size.height);
}

bool Picture::is_transparent_at(Point point, Point origin, Size size) const {
  if (!is_loaded()) return true;
  int bx = 0, by = 0;
  if (!map_coordinate(point.x, origin.x, size.width, x0_, x1_, x2_, x3_, stretch_, bx) ||
      !map_coordinate(point.y, origin.y, size.height, y0_, y1_, y2_, y3_, stretch_, by))
    return true;
  const PictureBitmap& bmp = entry_->bitmap;
  if (!bmp.mask) return false;
  return platform::get_pixel(*bmp.mask, bx, by) == 0;
}

std::size_t picture_cache_size() {
  return cache ? cache->size() : 0;
}

}  // namespace zazaviz
