// Pictures with an 8-bit alpha mask: the blending, alone here with its vector copies.

#include <algorithm>
#include <cstring>
#include <vector>

#include "canvas/picture_impl.h"

namespace zazaviz::picture_detail {

namespace {

// d = (d * 256 + (S - d) * A) / 256 for each colour channel, S's colour being c and its alpha A
// the blue byte of the mask m; the result carries no alpha. Computed as the equal
// (d * (256 - A) + c * A) >> 8, which never exceeds 255 * 256 and so fits a 16-bit lane: red and
// blue side by side in the two halves of a word, green in the low half of another, eight pixels
// at a time in 16-bit multiplies (sixteen with AVX-512). On x86 copies for AVX2 and for AVX-512
// are picked at start-up. (Not under the sanitizers: the copy is picked by a resolver that runs
// before they are ready.)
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
  const Lanes ga = reinterpret_cast<Lanes>(gav);
  // 256 - A in both halves of each pixel's word (GCC: one byte shuffle).
#ifdef __clang__
  const Pixels high = gav & 0xFFFF0000u;
  const Lanes lna = reinterpret_cast<Lanes>(high | high >> 16);
#else
  Lanes odd;
  for (int k = 0; k < static_cast<int>(sizeof(Lanes) / 2); ++k)
    odd[k] = static_cast<std::uint16_t>(k | 1);
  const Lanes lna = __builtin_shuffle(ga, odd);
#endif
  const Lanes rb = reinterpret_cast<Lanes>(dv & 0xFF00FFu) * lna + reinterpret_cast<Lanes>(rbv);
  // Green comes down to the low half of its word, the destination's top byte to the high half,
  // whose sum the mask below drops with the low byte.
  const Lanes g = (reinterpret_cast<Lanes>(dv) >> 8) * lna + ga;
  const Pixels out = reinterpret_cast<Pixels>(rb >> 8) | (reinterpret_cast<Pixels>(g) & 0xFF00u);
  std::memcpy(d + i, &out, sizeof out);
  return sizeof(Pixels) / sizeof(std::uint32_t);
}

[[gnu::always_inline]] inline void premultiply_one(std::uint32_t m, std::uint32_t c,
                                                   std::uint32_t& rb, std::uint32_t& ga) {
  const std::uint32_t a = m & 0xFFu;
  rb = (c & 0xFF00FFu) * a;
  ga = (c >> 8 & 0xFFu) * a | (256 - a) << 16;
}

[[gnu::always_inline]] inline void premultiply(std::uint32_t* __restrict rb,
                                               std::uint32_t* __restrict ga,
                                               const std::uint32_t* __restrict m,
                                               const std::uint32_t* __restrict c, int n) {
  for (int i = 0; i < n; ++i) premultiply_one(m[i], c[i], rb[i], ga[i]);
}

// Fewer than 16 pixels from i to `end`.
[[gnu::always_inline]] inline std::size_t blend_premultiplied_short(
    std::uint32_t* __restrict d, const std::uint32_t* __restrict rb,
    const std::uint32_t* __restrict ga, std::size_t i, std::size_t end) {
  if (i + 8 <= end) i += blend_block_pre<32>(d, rb, ga, i);
  if (i + 4 <= end) i += blend_block_pre<16>(d, rb, ga, i);
  for (; i < end; ++i) {
    const std::uint32_t na = ga[i] >> 16, dv = d[i];
    d[i] = (((dv & 0xFF00FFu) * na + rb[i]) >> 8 & 0xFF00FFu) |
           (((dv >> 8 & 0xFFu) * na + (ga[i] & 0xFFFFu)) & 0xFF00u);
  }
  return i;
}

// A block that straddles two cache lines costs two accesses, so the wide blocks start at a
// multiple of their size in the destination (and in the premultiplied rows, which are laid out
// to match it within a line).
constexpr std::uintptr_t kLine = 64;

// kWidest: the widest block in bytes, 64 only in the copy built for AVX-512 (the others would
// take a 64-byte shuffle apart lane by lane).
template <int kWidest>
[[gnu::always_inline]] inline void blend_premultiplied_run(std::uint32_t* __restrict d,
                                                           const std::uint32_t* __restrict rb,
                                                           const std::uint32_t* __restrict ga,
                                                           std::size_t count) {
  constexpr std::uintptr_t kAlign = kWidest;
  const std::size_t head =
      std::min(count, ((kAlign - reinterpret_cast<std::uintptr_t>(d) % kAlign) % kAlign) / 4);
  std::size_t i = blend_premultiplied_short(d, rb, ga, 0, head);
  if constexpr (kWidest == 64) {
    while (i + 16 <= count) i += blend_block_pre<64>(d, rb, ga, i);
  } else {
    static_assert(kWidest == 32);
    while (i + 8 <= count) i += blend_block_pre<32>(d, rb, ga, i);
  }
  blend_premultiplied_short(d, rb, ga, i, count);
}

template <int kWidest>
[[gnu::always_inline]] inline void blend_premultiplied(std::uint32_t* __restrict d,
                                                       const std::uint32_t* __restrict rb,
                                                       const std::uint32_t* __restrict ga, int n) {
  blend_premultiplied_run<kWidest>(d, rb, ga, static_cast<std::size_t>(n));
}

// One destination row over a tiled, premultiplied source row of `period` pixels, starting
// `phase` pixels in.
template <int kWidest>
[[gnu::always_inline]] inline void blend_tiled_premultiplied(std::uint32_t* __restrict d,
                                                             const std::uint32_t* __restrict rb,
                                                             const std::uint32_t* __restrict ga,
                                                             int period, int phase, int n) {
  for (int i = 0, p = phase; i < n; p = 0) {
    const int len = std::min(n - i, period - p);
    blend_premultiplied_run<kWidest>(d + i, rb + p, ga + p, static_cast<std::size_t>(len));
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
    picture_detail::premultiply(rb.data(), ga.data(), mask.data(), color.data(), n);
  }
  template <int kWidest>
  [[gnu::always_inline]] void blend_into(std::uint32_t* d, int n) const {
    blend_premultiplied<kWidest>(d, rb.data(), ga.data(), n);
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
  template <int kWidest>
  [[gnu::always_inline]] void tile_rows(Area d, Area s) const {
    const platform::Rect r = visible(d);
    if (r.empty()) return;
    if (!inside(mask, s) || !inside(color, s)) return mapped_rows<kWidest>(d, s, r, false);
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
      blend_tiled_premultiplied<kWidest>(dst.row(y) + r.left, rows.rb.data() + at,
                                         rows.ga.data() + at, period, part ? 0 : phase, n);
      if (++row == s.h) row = 0;
    }
  }

  template <int kWidest>
  [[gnu::always_inline]] void stretch_rows(Area d, Area s) const {
    if (d.w == s.w && d.h == s.h) return tile_rows<kWidest>(d, s);
    const platform::Rect r = visible(d);
    if (!r.empty()) mapped_rows<kWidest>(d, s, r, true);
  }

  // Pieces whose source columns are gathered: each source row is gathered once into a row of
  // mask and colour values and blended into every destination row that repeats it.
  template <int kWidest>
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
      rows.blend_into<kWidest>(dst.row(y) + r.left, n);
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
  template <int kWidest>
  [[gnu::always_inline]] void fill_rows(Area d, int px, int py) const {
    const platform::Rect r = visible(d);
    if (r.empty()) return;
    thread_local Rows rows;
    const int n = r.width();
    rows.resize(n);
    std::fill_n(rows.mask.data(), n, platform::get_pixel(mask, px, py) & kColorBits);
    std::fill_n(rows.color.data(), n, platform::get_pixel(color, px, py) & kColorBits);
    rows.premultiply(n);
    for (int y = r.top; y < r.bottom; ++y) rows.blend_into<kWidest>(dst.row(y) + r.left, n);
  }
};

// `n` copies of `v` from `out` on, in whole blocks of eight: up to kSplatSlack values past the
// end are written too. Runs are made left to right and every piece's row is written whole, so
// the excess lands where a later run or piece writes, or in the rows' slack at the end.
constexpr std::size_t kSplatSlack = 8;

[[gnu::always_inline]] inline void splat(std::uint32_t* out, int n, std::uint32_t v) {
  using Pixels = Vectors<32>::Pixels;
  const Pixels block = Pixels{} + v;
  for (int i = 0; i < n; i += 8) std::memcpy(out + i, &block, sizeof block);
}

// Alpha pictures inside their bitmaps: each destination row's premultiplied source (the mask's
// level and the colour, all three pieces) is made for the whole visible row and blended in one
// pass. A stretched row that repeats the source row above reuses the row made for it, and a
// tiled middle makes each source row once for all the rows that repeat it; so one row of
// premultiplied values is live at a time and stays in the first-level cache.

template <int kWidest>
[[gnu::always_inline]] inline void alpha_rows(platform::Bitmap& dst, const platform::Rect& vis,
                                              const platform::Bitmap& color,
                                              const platform::Bitmap& mask, const RowPlan& p) {
  const int W = vis.width();
  thread_local std::vector<std::uint32_t> rb_rows, ga_rows;
  const int* const cols = p.middle->data();
  // Inlined, so that each vector copy gets its own premultiplying.
  const auto make = [&](const RowPlan::Band& band, int sy, std::uint32_t* rb, std::uint32_t* ga)
      __attribute__((always_inline)) {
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
          splat(rb + at + run.start, run.length, r);
          splat(ga + at + run.start, run.length, q);
        }
      } else if (!p.stretch) {
        // The cut first period and one whole one are made (short runs would spend their time in
        // the vector loop's tails); the whole periods after are copies, doubling each time.
        const int cut = std::min(n, p.CW - (cols[0] - p.g.x1));
        premultiply(rb + at, ga + at, mr + cols[0], cr + cols[0], cut);
        std::uint32_t* const prb = rb + at + cut;
        std::uint32_t* const pga = ga + at + cut;
        const int rest = n - cut;
        premultiply(prb, pga, mr + p.g.x1, cr + p.g.x1, std::min(rest, p.CW));
        for (int done = p.CW; done < rest; done *= 2) {
          const auto len = static_cast<std::size_t>(std::min(done, rest - done)) * 4;
          std::memcpy(prb + done, prb, len);
          std::memcpy(pga + done, pga, len);
        }
      } else {
        for (int c = 0; c < n; ++c)
          premultiply_one(mr[cols[c]], cr[cols[c]], rb[at + c], ga[at + c]);
      }
    }
  };
  constexpr std::size_t kLinePixels = kLine / 4;
  const std::size_t need = static_cast<std::size_t>(W) + kSplatSlack + kLinePixels;
  if (rb_rows.size() < need) {
    rb_rows.resize(need);
    ga_rows.resize(need);
  }
  // The rows start where the first destination row's visible part does within its cache line.
  const auto in_line = [](const std::uint32_t* q) {
    return reinterpret_cast<std::uintptr_t>(q) % kLine / 4;
  };
  const std::uint32_t* const first_pixel = dst.row(vis.top) + vis.left;
  std::uint32_t* const rb =
      rb_rows.data() + (in_line(first_pixel) + kLinePixels - in_line(rb_rows.data())) % kLinePixels;
  std::uint32_t* const ga =
      ga_rows.data() + (in_line(first_pixel) + kLinePixels - in_line(ga_rows.data())) % kLinePixels;
  for (int b = 0; b < 3; ++b) {
    const RowPlan::Band& band = p.bands[b];
    const int top = std::max(band.top, vis.top), bottom = std::min(band.bottom, vis.bottom);
    if (top >= bottom) continue;
    SourceRows source(p, b, top);
    if (b == 1 && !p.stretch && p.CH > 0 && bottom - top > p.CH) {
      // A tiled middle, source row by source row: each made once and blended into every
      // destination row that repeats it, CH rows apart.
      for (int first = top; first < top + p.CH; ++first) {
        make(band, source.next(), rb, ga);
        for (int y = first; y < bottom; y += p.CH)
          blend_premultiplied<kWidest>(dst.row(y) + vis.left, rb, ga, W);
      }
      continue;
    }
    int last = -1;
    for (int y = top; y < bottom; ++y) {
      const int sy = source.next();
      if (sy != last) make(band, sy, rb, ga);
      last = sy;
      blend_premultiplied<kWidest>(dst.row(y) + vis.left, rb, ga, W);
    }
  }
}

// The vector copies: each entry point once per instruction set, the loops inlined into each.
#define METRONOME_ALPHA_COPY(TARGET, WIDEST)                                               \
  TARGET void draw_alpha_rows(platform::Bitmap& dst, const platform::Rect& vis,            \
                              const platform::Bitmap& color, const platform::Bitmap& mask, \
                              const RowPlan& p) {                                          \
    alpha_rows<WIDEST>(dst, vis, color, mask, p);                                          \
  }                                                                                        \
  TARGET void alpha_tile(const AlphaOps& ops, Area d, Area s) {                            \
    ops.tile_rows<WIDEST>(d, s);                                                           \
  }                                                                                        \
  TARGET void alpha_stretch(const AlphaOps& ops, Area d, Area s) {                         \
    ops.stretch_rows<WIDEST>(d, s);                                                        \
  }                                                                                        \
  TARGET void alpha_fill(const AlphaOps& ops, Area d, int px, int py) {                    \
    ops.fill_rows<WIDEST>(d, px, py);                                                      \
  }

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && \
    !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
#define METRONOME_VECTOR_CLONES_ON 1
METRONOME_ALPHA_COPY(__attribute__((target("default"))), 32)
METRONOME_ALPHA_COPY(__attribute__((target("avx2"))), 32)
METRONOME_ALPHA_COPY(__attribute__((target("arch=x86-64-v4"))), 64)
#else
METRONOME_ALPHA_COPY(, 32)
#endif
#undef METRONOME_ALPHA_COPY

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

void blend_alpha_rows(platform::Bitmap& dst, const platform::Rect& vis,
                      const platform::Bitmap& color, const platform::Bitmap& mask,
                      const RowPlan& p) {
  draw_alpha_rows(dst, vis, color, mask, p);
}

void blend_alpha_pieces(platform::Bitmap& dst, const platform::Rect& vis,
                        const platform::Bitmap& color, const platform::Bitmap& mask,
                        const Geometry& g, bool stretch, int s, const Rect& dest) {
  AlphaOps ops{dst, vis, color, mask};
  nine_part(g, stretch, s, dest, ops);
}

}  // namespace zazaviz::picture_detail

namespace zazaviz {

// The resolver of the vector copies picks the most capable one the processor reports.
const char* alpha_blend_copy() {
#ifdef METRONOME_VECTOR_CLONES_ON
  return __builtin_cpu_supports("x86-64-v4") ? "AVX-512"
         : __builtin_cpu_supports("avx2")    ? "AVX2"
                                             : "plain";
#else
  return "plain (no vector copies in this build)";
#endif
}

}  // namespace zazaviz
