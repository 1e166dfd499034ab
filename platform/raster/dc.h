// A drawing context: what every drawing operation draws on. It targets one bitmap (a window's
// backing store, a memory bitmap selected into it, or none), and carries the clip rectangle, the
// selected font, the text colour and the background mode that text drawing uses.
//
// A bitmap may be selected into one memory context at a time; selecting it into a second one is
// refused, as the device's drawing layer does. Contexts are used on the thread that made them.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/raster/bitmap.h"
#include "platform/raster/raster.h"

namespace platform {

class RasterFont;

enum class BackgroundMode { kTransparent, kOpaque };
enum class TextHAlign { kLeft, kCenter, kRight };
enum class TextVAlign { kTop, kCenter, kBottom };

class DrawContext {
 public:
  // A context drawing straight on `target` (a window's backing bitmap, or nothing to draw on yet).
  explicit DrawContext(Bitmap* target = nullptr);
  explicit DrawContext(Bitmap& target) : DrawContext(&target) {}
  DrawContext(Bitmap& target, const Rect& clip) : DrawContext(&target) { set_clip(clip); }
  // A memory context compatible with `other`, with nothing selected.
  static DrawContext compatible_with(const DrawContext& other);
  ~DrawContext();
  DrawContext(DrawContext&& other) noexcept;
  DrawContext(const DrawContext&) = delete;
  DrawContext& operator=(const DrawContext&) = delete;
  DrawContext& operator=(DrawContext&&) = delete;

  Bitmap* bitmap() const { return bitmap_; }
  Bitmap& target() { return *bitmap_; }

  // Makes `bitmap` (or none) the target and resets the clip to it. False, with nothing changed,
  // when the bitmap is already selected into another context. `previous` receives the old target.
  bool select_bitmap(Bitmap* bitmap, Bitmap** previous = nullptr);

  // The clip: reset makes it the whole bitmap; limit intersects it with a rectangle.
  void reset_clip();
  void limit_clip(const Rect& rect);
  // The clip becomes `rect` within the bitmap.
  void set_clip(const Rect& rect) {
    reset_clip();
    limit_clip(rect);
  }
  const Rect& clip() const { return clip_; }

  // Each setter returns the value it replaces.
  std::uint32_t set_text_color(std::uint32_t color);
  std::uint32_t text_color() const { return text_color_; }
  const RasterFont* select_font(const RasterFont* font);
  const RasterFont* font() const { return font_; }
  BackgroundMode set_background_mode(BackgroundMode mode);

  // What the window system and the shell paint with: solid fills and outlines, plain copies, and
  // one line of text in the interface's sans-serif face at a pixel height, top-left at (x, y),
  // returning its width. All through the clip.
  void fill_rect(const Rect& r, std::uint32_t color);
  void frame_rect(const Rect& r, std::uint32_t color);
  void copy(int x, int y, int width, int height, const Bitmap& src, int sx, int sy);
  int draw_text(int x, int y, std::u16string_view text, std::uint32_t color, int pixel_height);
  static int text_width(std::u16string_view text, int pixel_height);

 private:
  Bitmap* bitmap_ = nullptr;
  bool selected_ = false;  // bitmap_ was selected (memory context), not given as a target
  Rect clip_;
  std::uint32_t text_color_ = 0;
  const RasterFont* font_ = nullptr;
  BackgroundMode background_mode_ = BackgroundMode::kOpaque;
};

// The drawing operations on contexts. Writes go through the destination's clip; source contexts
// are read whole, whatever their clip.
void bit_blt(DrawContext& dst, int x, int y, int w, int h, const DrawContext& src, int sx, int sy,
             Rop rop);
void stretch_blt(DrawContext& dst, int x, int y, int w, int h, const DrawContext& src, int sx,
                 int sy, int sw, int sh, Rop rop);
void tile_blt(DrawContext& dst, int x, int y, int w, int h, const DrawContext& src, int sx, int sy,
              int sw, int sh, Rop rop);
std::uint32_t get_pixel(const DrawContext& dc, int x, int y);
void fill_rect(DrawContext& dc, const Rect& area, std::uint32_t color);
void vertical_line(DrawContext& dc, int x, int top, int bottom, std::uint32_t color);

// Single-line text in the rectangle with the context's font and text colour, aligned, cut to the
// rectangle and the clip; no prefix processing. Nothing is drawn without a font. With an opaque
// background mode the glyphs are still drawn without a box: the skins only ever draw text on a
// transparent background.
void draw_text(DrawContext& dc, std::u16string_view text, const Rect& rect, TextHAlign halign,
               TextVAlign valign);

}  // namespace platform
