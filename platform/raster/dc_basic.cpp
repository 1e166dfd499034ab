/*
 * Draws fills, outlines, copies and smoothed text straight on one bitmap. Both clip setters cut
 * the clip to the bitmap, and the drawing methods rely on that when they compute row addresses
 * without further checks. Text drawing and measuring share walk(), which renders each glyph from a
 * single sans-serif face found through fontconfig on first use; they differ only in the function
 * they pass, so a measured width matches the drawn one.
 */
#include "platform/raster/dc_basic.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <mutex>
#include <string>

namespace platform {
namespace {

// One face for the whole process; FreeType calls are serialised by the mutex.
struct Font {
  std::mutex mutex;
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  bool tried = false;

  // Call with the mutex held. `tried` is set before the attempt, so a failed search is not
  // repeated for every text.
  bool ready() {
    if (tried) return face != nullptr;
    tried = true;
    if (FT_Init_FreeType(&library) != 0) return false;
    std::string path;
    if (FcInit()) {
      FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
      FcConfigSubstitute(nullptr, pat, FcMatchPattern);
      FcDefaultSubstitute(pat);
      FcResult res;
      FcPattern* match = FcFontMatch(nullptr, pat, &res);
      FcChar8* file = nullptr;
      if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        // Copied because `file` points into `match`, which is destroyed below.
        path = reinterpret_cast<const char*>(file);
      }
      if (match) FcPatternDestroy(match);
      FcPatternDestroy(pat);
    }
    if (path.empty() || FT_New_Face(library, path.c_str(), 0, &face) != 0) face = nullptr;
    return face != nullptr;
  }
};

Font& font() {
  // Never destroyed, so text still works while other static objects are being torn down.
  static auto* f = new Font;
  return *f;
}

// Mixes each channel by the coverage `a`, 0 to 255; adding 127 rounds to the nearest value. For d
// = 100, s = 200 and a = 128 this is (25600 + 12700 + 127) / 255 = 150. The top byte comes out as
// 0.
std::uint32_t blend(std::uint32_t dst, std::uint32_t src, unsigned a) {
  auto ch = [&](int shift) {
    unsigned d = (dst >> shift) & 0xFF, s = (src >> shift) & 0xFF;
    return ((s * a + d * (255 - a) + 127) / 255) << shift;
  };
  return ch(16) | ch(8) | ch(0);
}

// Walks the glyphs of `text`; calls draw(bitmap, left, top) for each with the pen advanced.
template <typename F>
int walk(const std::u16string& text, int pixel_height, F&& draw) {
  Font& f = font();
  // Held for the whole walk, since the pixel size and the glyph slot are state of the shared face.
  // `draw` must therefore not start another walk.
  std::lock_guard lock(f.mutex);
  if (!f.ready() || pixel_height <= 0) return 0;
  FT_Set_Pixel_Sizes(f.face, 0, static_cast<FT_UInt>(pixel_height));
  // FreeType metrics are in 1/64 pixel, so 832 >> 6 gives 13.
  int ascender = static_cast<int>(f.face->size->metrics.ascender >> 6);
  int pen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) {
      // Joins a surrogate pair into one code point: 0xD83D, 0xDE00 gives 0x10000 + 0xF400 + 0x200
      // = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    // A glyph that fails to load is skipped and does not move the pen.
    if (FT_Load_Char(f.face, c, FT_LOAD_RENDER) != 0) continue;
    FT_GlyphSlot g = f.face->glyph;
    // bitmap_top counts up from the baseline: with ascender 13 and bitmap_top 10 the glyph starts
    // 3 rows below the top of the line.
    draw(g->bitmap, pen + g->bitmap_left, ascender - g->bitmap_top);
    pen += static_cast<int>(g->advance.x >> 6);
  }
  return pen;
}

}  // namespace

BasicDC::BasicDC(Bitmap& target) : target_(&target) {
  reset_clip();
}

BasicDC::BasicDC(Bitmap& target, const Rect& clip) : target_(&target) {
  set_clip(clip);
}

void BasicDC::set_clip(const Rect& r) {
  clip_ = intersect(r, Rect{0, 0, target_->width(), target_->height()});
}

void BasicDC::reset_clip() {
  clip_ = Rect{0, 0, target_->width(), target_->height()};
}

void BasicDC::fill_rect(const Rect& r, std::uint32_t color) {
  Rect a = intersect(r, clip_);
  for (int y = a.top; y < a.bottom; ++y) std::fill_n(target_->row(y) + a.left, a.width(), color);
}

void BasicDC::frame_rect(const Rect& r, std::uint32_t color) {
  if (r.empty()) return;
  fill_rect(Rect{r.left, r.top, r.right, r.top + 1}, color);
  fill_rect(Rect{r.left, r.bottom - 1, r.right, r.bottom}, color);
  fill_rect(Rect{r.left, r.top, r.left + 1, r.bottom}, color);
  fill_rect(Rect{r.right - 1, r.top, r.right, r.bottom}, color);
}

void BasicDC::copy(int x, int y, int width, int height, const Bitmap& src, int sx, int sy) {
  // Clip the source to its bitmap, then the destination to the clip, moving both together.
  Rect s = intersect(Rect::from_size(sx, sy, width, height), Rect{0, 0, src.width(), src.height()});
  // For x = 10, sx = -2 and width 5, source columns 0 to 2 remain and land on 12 to 14, so the
  // part missing on the left stays unpainted.
  Rect d = intersect(s.offset(x - sx, y - sy), clip_);
  if (d.empty()) return;
  // Copying within one bitmap could overwrite rows before they are read, so it reads from a full
  // copy; the nested call sees a different source and does not recurse again.
  if (&src == target_) {
    Bitmap tmp = src;
    copy(x, y, width, height, tmp, sx, sy);
    return;
  }
  for (int row = d.top; row < d.bottom; ++row) {
    const std::uint32_t* from = src.row(row - y + sy) + (d.left - x + sx);
    std::copy_n(from, d.width(), target_->row(row) + d.left);
  }
}

int BasicDC::draw_text(int x, int y, const std::u16string& text, std::uint32_t color,
                       int pixel_height) {
  return walk(text, pixel_height, [&](const FT_Bitmap& b, int left, int top) {
    for (unsigned row = 0; row < b.rows; ++row) {
      int py = y + top + static_cast<int>(row);
      if (py < clip_.top || py >= clip_.bottom) continue;
      const unsigned char* line = b.buffer + static_cast<std::ptrdiff_t>(row) * b.pitch;
      for (unsigned col = 0; col < b.width; ++col) {
        int px = x + left + static_cast<int>(col);
        // Tested per pixel because a glyph may reach left of the pen or past the clip.
        if (px < clip_.left || px >= clip_.right || line[col] == 0) continue;
        std::uint32_t& p = target_->row(py)[px];
        p = blend(p, color, line[col]);
      }
    }
  });
}

int BasicDC::text_width(const std::u16string& text, int pixel_height) {
  return walk(text, pixel_height, [](const FT_Bitmap&, int, int) {});
}

}  // namespace platform
