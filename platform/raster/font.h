// Fonts: a face found through fontconfig, rasterised by FreeType, anti-aliased and blended in the
// text colour over what is already drawn (a transparent background).
//
// Made, used and destroyed on one thread (the user-interface thread); several fonts may live on
// different threads, as tests do.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/raster/bitmap.h"
#include "platform/raster/raster.h"

namespace platform {

struct FontRequest {
  // Negative: the character (em) height in pixels; positive: the cell height (ascent + descent);
  // 0: a default height.
  int height = 0;
  int weight = 400;  // 400 normal, 700 bold
  bool italic = false;
  bool underline = false;
  // At most kFaceNameMax characters are used. A face that is not installed falls back to the
  // closest one fontconfig knows ("Tahoma" usually to a sans-serif of similar width).
  std::u16string face;
};
constexpr std::size_t kFaceNameMax = 31;

struct TextExtent {
  int width = 0;
  int height = 0;
};

class RasterFont {
 public:
  // Nothing when no face could be found or opened.
  static std::unique_ptr<RasterFont> create(const FontRequest& request);
  ~RasterFont();
  RasterFont(const RasterFont&) = delete;
  RasterFont& operator=(const RasterFont&) = delete;

  // Ascent + descent: the height of one line.
  int line_height() const;
  int ascent() const;
  // The file fontconfig chose (for logs and tests).
  const std::string& file() const;
  // The family names of that file's face (UTF-8): when none is the requested face, another face
  // stands in for it.
  const std::vector<std::string>& families() const;

  // One line: control characters take no room. Width is the sum of whole-pixel advances.
  TextExtent measure_line(std::u16string_view text) const;
  // Several lines ("\n", "\r\n" or "\r" end a line; a final line end opens no new line): the width
  // of the widest line and the lines' total height. The empty text measures (0, 0).
  TextExtent measure(std::u16string_view text) const;
  // Draws one line with its top-left corner at (x, y), inside clip and the bitmap.
  void draw_line(Bitmap& dst, const Rect& clip, int x, int y, std::u16string_view text,
                 std::uint32_t color) const;

  struct Impl;

 private:
  explicit RasterFont(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Reads fontconfig's configuration and caches now (once per process), so the first font asked
// for does not wait for them; any thread. False when fontconfig cannot start.
bool prepare_fonts();

// The emulated screen's vertical resolution for the fonts, in dots per inch: 96, as skins give
// their own sizes.
int screen_dpi_y();

}  // namespace platform
