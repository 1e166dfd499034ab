/*
 * Carries drawing state (target bitmap, clip, font, colours) and forwards each operation to the
 * raster functions with that bitmap and clip. A process-wide set records which bitmaps are
 * selected, so that select_bitmap() can refuse a second context. Operations do nothing when the
 * destination has no bitmap. Interface text uses fonts cached by pixel height, while the free
 * draw_text() uses the font selected into the context.
 */
#include "platform/raster/dc.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

#include "platform/raster/font.h"

namespace platform {

namespace {

// Bitmaps currently selected into a memory context.
std::mutex selection_mutex;
// Holds only bitmaps that came in through select_bitmap(); a target given to the constructor is
// not entered. Access needs selection_mutex.
std::set<const Bitmap*>& selected_bitmaps() {
  static std::set<const Bitmap*> set;
  return set;
}

// A source context without a bitmap reads as an empty one, so the raster functions can take a
// reference.
const Bitmap& source_of(const DrawContext& dc) {
  static const Bitmap none;
  return dc.bitmap() ? *dc.bitmap() : none;
}

}  // namespace

DrawContext::DrawContext(Bitmap* target) : bitmap_(target) {
  reset_clip();
}

DrawContext DrawContext::compatible_with(const DrawContext&) {
  return DrawContext(nullptr);
}

DrawContext::~DrawContext() {
  // Takes a selected bitmap out of the set; if it stayed there, no other context could select it
  // again.
  select_bitmap(nullptr);
}

// The source gives up its bitmap and its selected mark, so its destructor leaves alone the set
// entry that now belongs to the new context.
DrawContext::DrawContext(DrawContext&& other) noexcept
    : bitmap_(std::exchange(other.bitmap_, nullptr)),
      selected_(std::exchange(other.selected_, false)),
      clip_(other.clip_),
      text_color_(other.text_color_),
      font_(other.font_),
      background_mode_(other.background_mode_) {}

bool DrawContext::select_bitmap(Bitmap* bitmap, Bitmap** previous) {
  // A bitmap this context already selected is in the set, and inserting it again would be refused
  // as if another context held it.
  if (bitmap != bitmap_) {
    std::lock_guard lock(selection_mutex);
    // The new bitmap is inserted before the old one is released, so a refusal returns with the old
    // selection intact.
    if (bitmap && !selected_bitmaps().insert(bitmap).second) return false;
    if (selected_ && bitmap_) selected_bitmaps().erase(bitmap_);
  }
  if (previous) *previous = bitmap_;
  bitmap_ = bitmap;
  selected_ = bitmap != nullptr;
  reset_clip();
  return true;
}

void DrawContext::reset_clip() {
  clip_ = bitmap_ ? bounds_of(*bitmap_) : Rect{};
}

void DrawContext::limit_clip(const Rect& rect) {
  clip_ = intersect(clip_, rect);
}

std::uint32_t DrawContext::set_text_color(std::uint32_t color) {
  return std::exchange(text_color_, color);
}

const RasterFont* DrawContext::select_font(const RasterFont* font) {
  return std::exchange(font_, font);
}

BackgroundMode DrawContext::set_background_mode(BackgroundMode mode) {
  return std::exchange(background_mode_, mode);
}

void DrawContext::fill_rect(const Rect& r, std::uint32_t color) {
  if (bitmap_) platform::fill_rect(*bitmap_, clip_, r, color);
}

void DrawContext::frame_rect(const Rect& r, std::uint32_t color) {
  // The outline lies inside the rectangle, whose right and bottom edges are exclusive: for {0, 0,
  // 10, 5} it covers rows 0 and 4 and columns 0 and 9. Without this check a rectangle of no width
  // would still get its side columns painted.
  if (r.empty()) return;
  fill_rect(Rect{r.left, r.top, r.right, r.top + 1}, color);
  fill_rect(Rect{r.left, r.bottom - 1, r.right, r.bottom}, color);
  fill_rect(Rect{r.left, r.top, r.left + 1, r.bottom}, color);
  fill_rect(Rect{r.right - 1, r.top, r.right, r.bottom}, color);
}

void DrawContext::copy(int x, int y, int width, int height, const Bitmap& src, int sx, int sy) {
  if (bitmap_) blit(*bitmap_, clip_, x, y, width, height, src, sx, sy, Rop::kCopy);
}

namespace {

// The interface face at each pixel height the shell asks for, made once.
const RasterFont* ui_font(int pixel_height) {
  static std::mutex mutex;
  // Never deleted, and no entry is removed, so a returned font pointer stays valid after the lock
  // is released and until the process ends.
  static auto* fonts = new std::map<int, std::unique_ptr<RasterFont>>;
  if (pixel_height <= 0) return nullptr;
  std::lock_guard lock(mutex);
  auto it = fonts->find(pixel_height);
  if (it == fonts->end())
    it = fonts
             ->emplace(pixel_height,
                       RasterFont::create({-pixel_height, 400, false, false, u"sans-serif"}))
             .first;
  return it->second.get();
}

}  // namespace

// The width is returned even when there is no bitmap to draw on, and 0 when there is no font.
int DrawContext::draw_text(int x, int y, std::u16string_view text, std::uint32_t color,
                           int pixel_height) {
  const RasterFont* f = ui_font(pixel_height);
  if (!f) return 0;
  if (bitmap_) f->draw_line(*bitmap_, clip_, x, y, text, color);
  return f->measure_line(text).width;
}

int DrawContext::text_width(std::u16string_view text, int pixel_height) {
  const RasterFont* f = ui_font(pixel_height);
  return f ? f->measure_line(text).width : 0;
}

void bit_blt(DrawContext& dst, int x, int y, int w, int h, const DrawContext& src, int sx, int sy,
             Rop rop) {
  if (!dst.bitmap()) return;
  blit(*dst.bitmap(), dst.clip(), x, y, w, h, source_of(src), sx, sy, rop);
}

void stretch_blt(DrawContext& dst, int x, int y, int w, int h, const DrawContext& src, int sx,
                 int sy, int sw, int sh, Rop rop) {
  if (!dst.bitmap()) return;
  stretch_blit(*dst.bitmap(), dst.clip(), x, y, w, h, source_of(src), sx, sy, sw, sh, rop);
}

void tile_blt(DrawContext& dst, int x, int y, int w, int h, const DrawContext& src, int sx, int sy,
              int sw, int sh, Rop rop) {
  if (!dst.bitmap()) return;
  tile_blit(*dst.bitmap(), dst.clip(), x, y, w, h, source_of(src), sx, sy, sw, sh, rop);
}

std::uint32_t get_pixel(const DrawContext& dc, int x, int y) {
  // source_of() returns a Bitmap and the constructors of DrawContext are explicit, so this calls
  // the raster overload and not itself.
  return get_pixel(source_of(dc), x, y);
}

void fill_rect(DrawContext& dc, const Rect& area, std::uint32_t color) {
  if (dc.bitmap()) fill_rect(*dc.bitmap(), dc.clip(), area, color);
}

void vertical_line(DrawContext& dc, int x, int top, int bottom, std::uint32_t color) {
  if (dc.bitmap()) vertical_line(*dc.bitmap(), dc.clip(), x, top, bottom, color);
}

void draw_text(DrawContext& dc, std::u16string_view text, const Rect& rect, TextHAlign halign,
               TextVAlign valign) {
  if (!dc.bitmap() || !dc.font()) return;
  // Text is cut to the rectangle as well as to the context's clip; the clip stored in the context
  // does not change.
  const Rect clip = intersect(dc.clip(), rect);
  if (clip.empty()) return;
  const TextExtent extent = dc.font()->measure_line(text);
  int x = rect.left;
  // With left 10, width 100 and text 40 wide, x is 10 + 60 / 2 = 40. Text 140 wide gives 10 - 20 =
  // -10, so it sticks out equally on both sides and the clip cuts it.
  if (halign == TextHAlign::kCenter) x = rect.left + (rect.width() - extent.width) / 2;
  if (halign == TextHAlign::kRight) x = rect.right - extent.width;
  int y = rect.top;
  if (valign == TextVAlign::kCenter) y = rect.top + (rect.height() - extent.height) / 2;
  if (valign == TextVAlign::kBottom) y = rect.bottom - extent.height;
  dc.font()->draw_line(*dc.bitmap(), clip, x, y, text, dc.text_color());
}

}  // namespace platform
