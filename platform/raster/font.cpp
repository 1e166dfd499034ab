/*
 * Turns a font request into text on a bitmap. fontconfig picks a font file, FreeType opens it, and
 * the face is scaled once to a pixel size and kept for the font's life. Measuring and drawing both
 * walk the text by code point and take glyphs from one cache, filled on first use, so a measured
 * width equals the distance the pen moves when drawing. A global lock covers opening and closing
 * faces; the cache has none, so one font must not be used from two threads at once.
 */
#include "platform/raster/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/core/text.h"

namespace platform {

namespace {

// FreeType's library object and fontconfig's configuration are shared by every font; making and
// freeing faces goes through this lock, drawing with a face does not.
std::mutex library_mutex;
FT_Library library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return lib;
}

// Calls f for each code point of the UTF-16 text; a lone surrogate is U+FFFD.
template <class F>
void for_each_code_point(std::u16string_view text, F f) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      // Joins a surrogate pair, ten bits from each half: 0xD83D 0xDE00 gives 0x10000 + (0x3D <<
      // 10) + 0x200 = 0x1F600. The extra ++i steps over the low half.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    f(c);
  }
}

// Coverage holds width * rows bytes with no padding between rows. A glyph left at its defaults
// draws nothing and does not move the pen.
struct Glyph {
  int advance = 0;
  int left = 0;  // from the pen to the coverage's first column
  int top = 0;   // from the baseline up to the coverage's first row
  int width = 0;
  int rows = 0;
  std::vector<std::uint8_t> coverage;
};

struct Match {
  std::string file;
  std::vector<std::string> families;
  int index = 0;
  bool embolden = false;
  bool oblique = false;
};

// The caller holds library_mutex. An empty face name adds no family, leaving the choice to
// fontconfig. False when fontconfig cannot start, finds nothing, or names no file.
bool match_face(const FontRequest& request, Match& match) {
  if (!prepare_fonts()) return false;
  std::u16string face = request.face.substr(0, kFaceNameMax);
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return false;
  const std::string family = utf16_to_utf8(face);
  if (!family.empty())
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  const bool bold = request.weight >= 600;
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* found = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!found) return false;
  FcChar8* file = nullptr;
  bool ok = FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch && file;
  if (ok) {
    // The strings belong to the found pattern, so they are copied before it is destroyed below.
    match.file = reinterpret_cast<const char*>(file);
    FcChar8* family_name = nullptr;
    for (int i = 0; FcPatternGetString(found, FC_FAMILY, i, &family_name) == FcResultMatch; ++i)
      match.families.emplace_back(reinterpret_cast<const char*>(family_name));
    if (FcPatternGetInteger(found, FC_INDEX, 0, &match.index) != FcResultMatch) match.index = 0;
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(found, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(found, FC_SLANT, 0, &slant);
    // A family without a bold or italic face is drawn bold or slanted by FreeType.
    match.embolden = bold && weight < FC_WEIGHT_DEMIBOLD;
    match.oblique = request.italic && slant == FC_SLANT_ROMAN;
  }
  FcPatternDestroy(found);
  return ok;
}

}  // namespace

// The static initialiser runs once even when several threads arrive together; after a failed
// start, later calls return false without trying again.
bool prepare_fonts() {
  // fontconfig's configuration is freed at exit, so leak checkers see nothing left behind.
  static const bool fc_ready = [] {
    const bool ok = FcInit() == FcTrue;
    if (ok) std::atexit([] { FcFini(); });
    return ok;
  }();
  return fc_ready;
}

struct RasterFont::Impl {
  FT_Face face = nullptr;
  Match match;
  bool underline = false;
  int ascent = 0;
  int descent = 0;
  int underline_offset = 1;  // below the baseline
  int underline_thickness = 1;
  // Filled from const methods, one entry per distinct code point. Rehashing an unordered_map does
  // not move its elements, so a returned Glyph reference stays valid while others are added.
  mutable std::unordered_map<char32_t, Glyph> glyphs;

  ~Impl() {
    std::lock_guard lock(library_mutex);
    if (face) FT_Done_Face(face);
  }

  // Control characters below 0x20 and characters that fail to load are stored blank, so they are
  // not tried again; one that loads but does not render keeps its advance.
  const Glyph& glyph(char32_t c) const {
    auto it = glyphs.find(c);
    if (it != glyphs.end()) return it->second;
    Glyph g;
    if (c >= 0x20 && FT_Load_Char(face, c, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL) == 0) {
      FT_GlyphSlot slot = face->glyph;
      // Both effects must come before rendering, and the advance is read after them because
      // emboldening can widen it.
      if (match.embolden) FT_GlyphSlot_Embolden(slot);
      if (match.oblique) FT_GlyphSlot_Oblique(slot);
      // FreeType counts in 64ths of a pixel; adding 32 rounds to the nearest: 600 (9.375) gives 9
      // and 608 (9.5) gives 10.
      g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
      if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0 &&
          slot->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
        const FT_Bitmap& b = slot->bitmap;
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.width = static_cast<int>(b.width);
        g.rows = static_cast<int>(b.rows);
        g.coverage.resize(static_cast<std::size_t>(g.width) * g.rows);
        for (int r = 0; r < g.rows; ++r) {
          const unsigned char* src = b.buffer + static_cast<std::ptrdiff_t>(r) * b.pitch;
          std::copy_n(src, g.width, g.coverage.data() + static_cast<std::size_t>(r) * g.width);
        }
      }
    }
    return glyphs.emplace(c, std::move(g)).first->second;
  }
};

RasterFont::RasterFont(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
RasterFont::~RasterFont() = default;

std::unique_ptr<RasterFont> RasterFont::create(const FontRequest& request) {
  // Declared outside the locked block: on an early return the lock is released first, and only
  // then does ~Impl take the same mutex, which is not recursive.
  auto impl = std::make_unique<Impl>();
  impl->underline = request.underline;
  {
    std::lock_guard lock(library_mutex);
    if (!library() || !match_face(request, impl->match)) return nullptr;
    if (FT_New_Face(library(), impl->match.file.c_str(), impl->match.index, &impl->face) != 0) {
      impl->face = nullptr;
      return nullptr;
    }
  }
  FT_Face face = impl->face;
  int em = 16;
  if (request.height < 0) {
    em = -request.height;
  } else if (request.height > 0) {
    // The descender is negative, so this is the full cell in font units. With ascender 1900,
    // descender -500 and 2048 units per em, a 20-pixel cell gives 20 * 2048 / 2400 = 17 pixels of
    // em.
    const int cell = face->ascender - face->descender;
    em = cell > 0 ? std::max(1, static_cast<int>(static_cast<long long>(request.height) *
                                                 face->units_per_EM / cell))
                  : request.height;
  }
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::min(em, 4096))) != 0) return nullptr;
  const FT_Size_Metrics& m = face->size->metrics;
  impl->ascent = static_cast<int>((m.ascender + 32) >> 6);
  impl->descent = static_cast<int>((-m.descender + 32) >> 6);
  // A bitmap-only face keeps the one-pixel defaults. The underline position is negative below the
  // baseline, hence the sign change: a scaled value of -96 becomes (96 + 32) >> 6 = 2 pixels down.
  if (FT_IS_SCALABLE(face)) {
    impl->underline_offset =
        std::max(1, static_cast<int>((-FT_MulFix(face->underline_position, m.y_scale) + 32) >> 6));
    impl->underline_thickness =
        std::max(1, static_cast<int>((FT_MulFix(face->underline_thickness, m.y_scale) + 32) >> 6));
  }
  return std::unique_ptr<RasterFont>(new RasterFont(std::move(impl)));
}

int RasterFont::line_height() const {
  return impl_->ascent + impl_->descent;
}
int RasterFont::ascent() const {
  return impl_->ascent;
}
const std::string& RasterFont::file() const {
  return impl_->match.file;
}

const std::vector<std::string>& RasterFont::families() const {
  return impl_->match.families;
}

TextExtent RasterFont::measure_line(std::u16string_view text) const {
  int width = 0;
  for_each_code_point(text, [&](char32_t c) { width += impl_->glyph(c).advance; });
  return {width, line_height()};
}

TextExtent RasterFont::measure(std::u16string_view text) const {
  TextExtent total;
  std::size_t start = 0;
  // Each pass takes one line. In "a\r\nb" the break is found at 1, start moves to 2 and then past
  // the \n to 3, so the pair counts once.
  while (start < text.size()) {
    std::size_t end = text.find_first_of(u"\r\n", start);
    const std::u16string_view line = text.substr(
        start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start);
    total.width = std::max(total.width, measure_line(line).width);
    total.height += line_height();
    if (end == std::u16string_view::npos) break;
    start = end + 1;
    if (text[end] == u'\r' && start < text.size() && text[start] == u'\n') ++start;
  }
  return total;
}

void RasterFont::draw_line(Bitmap& dst, const Rect& clip, int x, int y, std::u16string_view text,
                           std::uint32_t color) const {
  const Rect vis = intersect(clip, bounds_of(dst));
  if (vis.empty()) return;
  const int cr = static_cast<int>((color >> 16) & 0xFF);
  const int cg = static_cast<int>((color >> 8) & 0xFF);
  const int cb = static_cast<int>(color & 0xFF);
  const int baseline = y + impl_->ascent;
  int pen = x;
  // A glyph outside the visible area still moves the pen, so the text after it lands in the right
  // place.
  for_each_code_point(text, [&](char32_t c) {
    const Glyph& g = impl_->glyph(c);
    const int gx = pen + g.left;
    const int gy = baseline - g.top;
    const int x0 = std::max(gx, vis.left), x1 = std::min(gx + g.width, vis.right);
    const int y0 = std::max(gy, vis.top), y1 = std::min(gy + g.rows, vis.bottom);
    for (int py = y0; py < y1; ++py) {
      const std::uint8_t* cov = g.coverage.data() + static_cast<std::size_t>(py - gy) * g.width;
      std::uint32_t* d = dst.row(py);
      for (int px = x0; px < x1; ++px) {
        const int a = cov[px - gx];
        if (a == 0) continue;
        if (a == 255) {
          // Full coverage: the mix below gives the text colour exactly.
          d[px] = (d[px] & 0xFF000000u) | (color & 0x00FFFFFFu);
          continue;
        }
        const std::uint32_t p = d[px];
        const int r = static_cast<int>((p >> 16) & 0xFF);
        const int gr = static_cast<int>((p >> 8) & 0xFF);
        const int b = static_cast<int>(p & 0xFF);
        // Weighted mean, with 127 added to round: coverage 128 with 255 over 0 gives (32640 + 127)
        // / 255 = 128.
        const auto mix = [a](int under, int over) {
          return static_cast<std::uint32_t>((under * (255 - a) + over * a + 127) / 255);
        };
        d[px] = (p & 0xFF000000u) | mix(r, cr) << 16 | mix(gr, cg) << 8 | mix(b, cb);
      }
    }
    pen += g.advance;
  });
  if (impl_->underline && pen > x) {
    // The offset points at the middle of the stroke, so half the thickness is taken off: baseline
    // 20, offset 2 and thickness 3 fill rows 21 to 23.
    const int top = baseline + impl_->underline_offset - impl_->underline_thickness / 2;
    fill_rect(dst, vis, Rect{x, top, pen, top + impl_->underline_thickness}, color);
  }
}

int screen_dpi_y() {
  return 96;
}

}  // namespace platform
