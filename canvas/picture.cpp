#include "canvas/picture.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

#include "canvas/canvas.h"
#include "canvas/canvas_env.h"
#include "canvas/canvas_impl.h"
#include "canvas/counted_cache.h"
#include "canvas/hdc_selector.h"
#include "canvas/picture_impl.h"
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
  const PictureKey* key = nullptr;
  long refs = 0;
  PictureBitmap bitmap;
  std::vector<Rendering> renderings;  // most recently used last
};

namespace {

CountedCache<PictureKey, PictureEntry> cache;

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

}  // namespace

Picture::Picture() {
  cache.born();
}

Picture::Picture(const std::u16string& skin_path, const std::u16string& name, bool stretch,
                 int scale)
    : stretch_(stretch) {
  cache.born();
  entry_ = cache.acquire(PictureKey{skin_path, name, scale},
                         [](PictureEntry& e) { e.bitmap = load(*e.key); });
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
  cache.born();
  cache.add_ref(entry_);
}

Picture& Picture::operator=(const Picture& other) {
  // Taken first: `other` may be this handle.
  PictureEntry* const entry = other.entry_;
  cache.add_ref(entry);
  release();
  entry_ = entry;
  x0_ = other.x0_, y0_ = other.y0_, x1_ = other.x1_, y1_ = other.y1_;
  x2_ = other.x2_, y2_ = other.y2_, x3_ = other.x3_, y3_ = other.y3_;
  stretch_ = other.stretch_;
  return *this;
}

Picture::~Picture() {
  release();
  cache.died();
}

void Picture::release() {
  cache.release(entry_);
}

bool Picture::is_loaded() const {
  return entry_ && entry_->bitmap.loaded();
}

const PictureBitmap* Picture::bitmap() const {
  return entry_ ? &entry_->bitmap : nullptr;
}

namespace {

using namespace picture_detail;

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
  using namespace picture_detail;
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
          std::memcpy(dst.row(y) + vis.left, r->row(y - origin.y) + (vis.left - origin.x),
                      static_cast<std::size_t>(vis.right - vis.left) * 4);
        return;
      }
      return draw_plain_rows(*surface.bitmap(), vis, *bmp.color,
                             plan_rows(vis, g, stretch_, bmp.scale, Rect(origin, size)));
    }
  }
  if (!bmp.alpha_mask) {
    draw_masked_pieces(surface, *color.dc(), mask.dc(), g, stretch_, bmp.scale, Rect(origin, size));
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
    return blend_alpha_rows(*canvas_bitmap, vis, *bmp.color, *bmp.mask,
                            plan_rows(vis, g, stretch_, bmp.scale, Rect(origin, size)));
  blend_alpha_pieces(*canvas_bitmap, vis, *bmp.color, *bmp.mask, g, stretch_, bmp.scale,
                     Rect(origin, size));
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
  using namespace picture_detail;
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
  return cache.size();
}

}  // namespace zazaviz
