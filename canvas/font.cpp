/*
 * Measures and draws text through handles that share platform fonts. A Font made from a
 * description acquires the cache entry for it, and the first such handle builds the FontRep;
 * copies only add references. Measuring and drawing go through platform_font(), whose null result
 * makes them yield a zero size or draw nothing. Every constructor calls born() before it touches
 * an entry, and the destructor calls died() last, because the cache's map exists only between the
 * two.
 */
#include "canvas/font.h"

#include <algorithm>
#include <tuple>

#include "canvas/canvas.h"
#include "canvas/canvas_env.h"
#include "canvas/canvas_impl.h"
#include "canvas/counted_cache.h"
#include "platform/raster/dc.h"
#include "platform/raster/font.h"

namespace zazaviz {

bool operator<(const FontDesc& a, const FontDesc& b) {
  // All six fields take part, as descriptions that compare equivalent share one cache entry.
  return std::tie(a.scale, a.size, a.bold, a.italic, a.underline, a.face) <
         std::tie(b.scale, b.size, b.bold, b.italic, b.underline, b.face);
}

namespace {

long font_reps = 0;

}  // namespace

std::int32_t character_height(const FontDesc& desc) {
  // Widened before multiplying, so a large size times scale does not overflow 32 bits. The
  // division truncates: 12 points at scale 1 give 16 and a result of -16, 10 points give 13 and
  // -13.
  const long long h = static_cast<long long>(desc.size) * desc.scale * 96 / 72;
  return static_cast<std::int32_t>(-std::clamp(h, -100000LL, 100000LL));
}

FontRep::FontRep(const FontDesc& desc) {
  ++font_reps;
  platform::FontRequest request;
  request.height = character_height(desc);
  request.weight = desc.bold ? 700 : 400;
  request.italic = desc.italic;
  request.underline = desc.underline;
  request.face = desc.face.substr(0, platform::kFaceNameMax);
  canvas_env::log(u"dpiy=" + canvas_env::decimal(platform::screen_dpi_y()) +
                  u" log_font.lfHeight=" + canvas_env::decimal(request.height) + u"}\n");
  font = platform::RasterFont::create(request);
  // The entry stays cached with a null font, so creation is not tried again while a handle refers
  // to it.
  if (!font) canvas_env::log(u"ERROR: FontRep::FontRep() Failed to create font\n");
}

FontRep::~FontRep() {
  --font_reps;
}

long live_font_reps() {
  return font_reps;
}

struct FontEntry {
  const FontDesc* key = nullptr;
  long refs = 0;
  std::unique_ptr<FontRep> rep;
};

namespace {

CountedCache<FontDesc, FontEntry> cache;

constexpr std::u16string_view kEllipsis = u"\u2026";

platform::TextHAlign to_platform(HAlignment a) {
  switch (a) {
    case HAlignment::CENTER:
      return platform::TextHAlign::kCenter;
    case HAlignment::RIGHT:
      return platform::TextHAlign::kRight;
    // LEFT leaves the switch and shares the return below with any value outside the enumeration.
    case HAlignment::LEFT:
      break;
  }
  return platform::TextHAlign::kLeft;
}

platform::TextVAlign to_platform(VAlignment a) {
  switch (a) {
    case VAlignment::VCENTER:
      return platform::TextVAlign::kCenter;
    case VAlignment::BOTTOM:
      return platform::TextVAlign::kBottom;
    case VAlignment::TOP:
      break;
  }
  return platform::TextVAlign::kTop;
}

}  // namespace

Font::Font() {
  cache.born();
}

Font::Font(const FontDesc& desc) {
  cache.born();
  // The callback runs inside acquire, and only for a new key, so capturing desc by reference is
  // enough.
  entry_ = cache.acquire(desc, [&](FontEntry& e) { e.rep = std::make_unique<FontRep>(desc); });
}

Font::Font(const Font& other) : entry_(other.entry_) {
  cache.born();
  cache.add_ref(entry_);
}

Font& Font::operator=(const Font& other) {
  // Taken first: `other` may be this handle.
  FontEntry* const entry = other.entry_;
  cache.add_ref(entry);
  release();
  entry_ = entry;
  return *this;
}

Font::~Font() {
  // Must come before died(), which deletes the map when this is the last handle.
  release();
  cache.died();
}

void Font::release() {
  cache.release(entry_);
}

const platform::RasterFont* Font::platform_font() const {
  return entry_ && entry_->rep ? entry_->rep->font.get() : nullptr;
}

Size Font::measure(std::u16string_view text) const {
  const platform::RasterFont* f = platform_font();
  if (!f) return {};
  const platform::TextExtent e = f->measure(text);
  return {e.width, e.height};
}

void Font::draw(Canvas& canvas, Color color, std::u16string_view text, Point origin, Size size,
                HAlignment halign, VAlignment valign) const {
  const platform::RasterFont* f = platform_font();
  if (!f) return;
  platform::DrawContext& dc = canvas.impl().surface;
  // The surface is shared with other drawing code, so its colour, font and background mode are
  // saved here and put back after the text is drawn.
  const std::uint32_t old_color = dc.set_text_color(color.pixel());
  const platform::RasterFont* old_font = dc.select_font(f);
  const platform::BackgroundMode old_mode =
      dc.set_background_mode(platform::BackgroundMode::kTransparent);
  platform::draw_text(dc, text, to_platform(Rect(origin, size)), to_platform(halign),
                      to_platform(valign));
  dc.set_background_mode(old_mode);
  dc.select_font(old_font);
  dc.set_text_color(old_color);
}

void Font::draw_ellipsis(Canvas& canvas, Color color, std::u16string_view text, Point origin,
                         Size size, HAlignment halign, VAlignment valign) const {
  if (text.empty() || measure(text).width <= size.width)
    return draw(canvas, color, text, origin, size, halign, valign);
  const int e = measure(kEllipsis).width;
  // Binary search for the longest prefix that leaves room for the ellipsis: lo is 0 or a length
  // that fits, hi the full length or one that does not. With 10-pixel characters and ellipsis, six
  // characters and width 45, mid 3 fits (40), mid 4 does not (50), then mid is 3 again and the
  // loop ends with lo 3.
  std::size_t lo = 0, hi = text.size();
  for (;;) {
    const std::size_t mid = (lo + hi) / 2;
    if (measure(text.substr(0, mid)).width + e >= size.width) {
      // Reached when even the empty prefix does not fit: lo and hi are both 0, and the ellipsis is
      // drawn alone.
      if (hi == mid) break;
      hi = mid;
    } else {
      if (lo == mid) break;
      lo = mid;
    }
  }
  std::u16string cut(text.substr(0, lo));
  cut += kEllipsis;
  draw(canvas, color, cut, origin, size, halign, valign);
}

std::size_t font_cache_size() {
  return cache.size();
}

}  // namespace zazaviz
