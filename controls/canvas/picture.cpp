#include "controls/canvas/picture.h"

#include <map>
#include <utility>

#include "controls/canvas/canvas.h"
#include "controls/canvas/canvas_env.h"
#include "controls/canvas/canvas_impl.h"
#include "controls/canvas/hdc_selector.h"
#include "platform/raster/bmp.h"
#include "platform/raster/dc.h"

namespace zazaviz {

bool operator<(const PictureKey& a, const PictureKey& b) {
  if (a.scale != b.scale) return a.scale < b.scale;
  if (a.path != b.path) return a.path < b.path;
  return a.name < b.name;
}

struct PictureEntry {
  const PictureKey* key = nullptr;  // the map's own copy
  long refs = 0;
  PictureBitmap bitmap;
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

// Into a 32-bit buffer of the alpha path: plain copies of the mask or of the colour. One-pixel
// pieces are filled like every other piece, so edges and centre drawn that way carry the mask's
// level as alpha like the rest.
struct BufferOps {
  platform::DrawContext& dc;
  const platform::DrawContext& src;

  void copy(Area d, int sx, int sy) {
    platform::bit_blt(dc, d.x, d.y, d.w, d.h, src, sx, sy, platform::Rop::kCopy);
  }
  void stretch(Area d, Area s) {
    platform::stretch_blt(dc, d.x, d.y, d.w, d.h, src, s.x, s.y, s.w, s.h, platform::Rop::kCopy);
  }
  void tile(Area d, Area s) {
    platform::tile_blt(dc, d.x, d.y, d.w, d.h, src, s.x, s.y, s.w, s.h, platform::Rop::kCopy);
  }
  void fill(Piece, Area d, int px, int py) {
    platform::fill_rect(dc, {d.x, d.y, d.x + d.w, d.y + d.h},
                        platform::get_pixel(src, px, py) & kColorBits);
  }
};

// d = (d * 256 + (S - d) * A) / 256 for each colour channel, S's colour being c and its alpha A
// the blue byte of the mask m; the result carries no alpha. Computed as the equal
// (d * (256 - A) + c * A) >> 8 with red and blue side by side in one word: neither term can carry
// into the next channel (at most 255 * 256). Plain loops, so the vectoriser can take them; on x86
// a second copy for AVX2 is picked at start-up.
// (Not under the sanitizers: the copy is picked by a resolver that runs before they are ready.)
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && \
    !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
__attribute__((target_clones("avx2", "default")))
#endif
void blend(std::uint32_t* __restrict d, const std::uint32_t* __restrict m,
           const std::uint32_t* __restrict c, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t cv = c[i], dv = d[i];
    const std::uint32_t a = m[i] & 0xFFu, na = 256 - a;
    const std::uint32_t rb = ((dv & 0xFF00FFu) * na + (cv & 0xFF00FFu) * a) >> 8 & 0xFF00FFu;
    const std::uint32_t gr = ((dv & 0xFF00u) * na + (cv & 0xFF00u) * a) >> 8 & 0xFF00u;
    d[i] = rb | gr;
  }
}

// The alpha path's 32-bit buffers, kept between draws so that drawing does not allocate.
platform::Bitmap& scratch(platform::Bitmap& b, int w, int h) {
  if (b.width() != w || b.height() != h) b = platform::Bitmap(w, h);
  return b;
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

void Picture::draw(Canvas& canvas, Point origin, Size size) const {
  if (size.width <= 0 || size.height <= 0 || !is_loaded()) return;
  PictureBitmap& bmp = entry_->bitmap;
  platform::DrawContext& surface = canvas.impl().surface;
  const Geometry g{x0_, y0_, x1_, y1_, x2_, y2_, x3_, y3_};
  HDCSelector color(surface, bmp.color.get());
  HDCSelector mask(surface, bmp.mask.get());

  if (!bmp.alpha_mask) {
    SurfaceOps ops{surface, *color.dc(), mask.dc()};
    nine_part(g, stretch_, bmp.scale, Rect(origin, size), ops);
    return;
  }

  // D, the copy of the canvas under the destination that is blended and copied back under the
  // clip, is the canvas itself: blending in place where the clip and the surface allow gives the
  // same pixels without two copies.
  platform::Bitmap* canvas_bitmap = surface.bitmap();
  if (!canvas_bitmap) return;
  const platform::Rect dest{origin.x, origin.y, origin.x + size.width, origin.y + size.height};
  const platform::Rect vis =
      platform::intersect(platform::intersect(dest, surface.clip()), bounds_of(*canvas_bitmap));
  if (vis.empty()) return;
  // S, the mask's grey level as alpha under the picture's colour, is kept as its two halves: M,
  // the mask laid out, and C, the colour laid out, each by plain copies. S = (M's blue << 24) | C,
  // the same as moving the mask's level into the alpha byte and ORing the colour over it. Both
  // cover only the visible part of the destination: nothing else is laid out or blended.
  const int w = vis.width(), h = vis.height();
  thread_local platform::Bitmap m_buffer, c_buffer;
  platform::Bitmap& m = scratch(m_buffer, w, h);
  platform::Bitmap& c = scratch(c_buffer, w, h);
  std::fill(m.pixels().begin(), m.pixels().end(), 0u);
  // Where the colour file is smaller than the mask, the mask's level falls on colour 0.
  if (bmp.color->width() < bmp.mask->width() || bmp.color->height() < bmp.mask->height())
    std::fill(c.pixels().begin(), c.pixels().end(), 0u);
  const Rect area(Point{origin.x - vis.left, origin.y - vis.top}, size);
  {
    HDCSelector m_dc(surface, &m);
    BufferOps ops{*m_dc.dc(), *mask.dc()};
    nine_part(g, stretch_, bmp.scale, area, ops);
  }
  {
    HDCSelector c_dc(surface, &c);
    BufferOps ops{*c_dc.dc(), *color.dc()};
    nine_part(g, stretch_, bmp.scale, area, ops);
  }
  for (int y = 0; y < h; ++y)
    blend(canvas_bitmap->row(vis.top + y) + vis.left, m.row(y), c.row(y),
          static_cast<std::size_t>(w));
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
