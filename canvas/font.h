// Fonts and single-line text. A Font is a handle, copied freely, to one entry of a process-wide
// cache keyed by FontDesc; the platform font lives while any handle refers to its entry. Runs on
// the user-interface thread; the cache has no lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "canvas/geometry.h"
#include "canvas/keywords.h"

namespace platform {
class RasterFont;
}

namespace zazaviz {

class Canvas;

// Ordered by scale, size, bold, italic, underline (false first), then face.
struct FontDesc {
  std::int32_t size = 12;  // points
  std::int32_t scale = 1;  // the skin's scale factor
  bool bold = false;
  bool italic = false;
  bool underline = false;
  std::u16string face = u"Tahoma";

  friend bool operator<(const FontDesc& a, const FontDesc& b);
};

// The platform font of one description; null when it could not be made.
struct FontRep {
  explicit FontRep(const FontDesc& desc);
  ~FontRep();
  FontRep(const FontRep&) = delete;
  FontRep& operator=(const FontRep&) = delete;

  std::unique_ptr<platform::RasterFont> font;
};

// The character height of a description: -(size x scale x 96 / 72) pixels.
std::int32_t character_height(const FontDesc& desc);

struct FontEntry;

class Font {
 public:
  Font();  // refers to no font: measures (0, 0) and draws nothing
  explicit Font(const FontDesc& desc);
  Font(const Font& other);
  Font& operator=(const Font& other);
  ~Font();

  // The width of the widest line (0 for the empty text) and the lines' total height.
  Size measure(std::u16string_view text) const;
  // One line in (origin, origin + size), aligned, on a transparent background.
  void draw(Canvas& canvas, Color color, std::u16string_view text, Point origin, Size size,
            HAlignment halign, VAlignment valign) const;
  // As draw; a text wider than the rectangle is cut and ends in an ellipsis (U+2026).
  void draw_ellipsis(Canvas& canvas, Color color, std::u16string_view text, Point origin, Size size,
                     HAlignment halign, VAlignment valign) const;

  // The platform font (null for no font or one that failed).
  const platform::RasterFont* platform_font() const;

 private:
  void release();
  FontEntry* entry_ = nullptr;
};

// The number of font cache entries (0 when no Font lives and the cache is gone).
std::size_t font_cache_size();
// The number of FontRep objects alive.
long live_font_reps();

}  // namespace zazaviz
