// Pictures: skin bitmaps, shared through a process-wide cache, drawn in nine parts (four corners
// copied as they are, four edges and a centre tiled or stretched) with an optional 1-bit or 8-bit
// alpha transparency mask.
//
// A Picture is a handle, copied freely; the bitmaps belong to the cache, which keeps one entry per
// key while any handle refers to it. Everything here runs on the user-interface thread; the cache
// has no lock.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "canvas/geometry.h"
#include "platform/raster/bitmap.h"

namespace zazaviz {

class Canvas;

// Ordered by scale, then path, then name.
struct PictureKey {
  std::u16string path;  // the skin file the picture belongs to
  std::u16string name;
  int scale = 1;

  friend bool operator<(const PictureKey& a, const PictureKey& b);
};

// One loaded picture file and its mask. Width and height are those of the colour file as loaded,
// before any enlargement by the scale.
struct PictureBitmap {
  int width = 0;
  int height = 0;
  std::unique_ptr<platform::Bitmap> color;
  std::unique_ptr<platform::Bitmap> mask;  // white opaque, black transparent; or alpha levels
  bool alpha_mask = false;
  int scale = 1;

  bool loaded() const { return color != nullptr; }
};

struct PictureEntry;

class Picture {
 public:
  // An empty picture: draws nothing, transparent everywhere.
  Picture();
  // The picture `name` next to the skin file at `skin_path`, loaded on its key's first use; no
  // borders: the outer and inner rectangles are the whole bitmap.
  Picture(const std::u16string& skin_path, const std::u16string& name, bool stretch, int scale);
  Picture(const Picture& other);
  Picture& operator=(const Picture& other);
  ~Picture();

  // The corners, in bitmap pixels: p0 outer top-left, p1 inner top-left, p2 inner bottom-right,
  // p3 outer bottom-right (exclusive).
  void set_p0(Point p) { x0_ = p.x, y0_ = p.y; }
  void set_p1(Point p) { x1_ = p.x, y1_ = p.y; }
  void set_p2(Point p) { x2_ = p.x, y2_ = p.y; }
  void set_p3(Point p) { x3_ = p.x, y3_ = p.y; }
  void set_stretch(bool stretch) { stretch_ = stretch; }
  Point p0() const { return {x0_, y0_}; }
  Point p1() const { return {x1_, y1_}; }
  Point p2() const { return {x2_, y2_}; }
  Point p3() const { return {x3_, y3_}; }
  bool stretch() const { return stretch_; }

  // The outer rectangle's size.
  Size size() const { return {x3_ - x0_, y3_ - y0_}; }
  bool is_loaded() const;
  // Draws into the rectangle (origin, origin + size). A plain picture keeps what it drew at
  // each of its last sizes, so drawing it again there (or part of it) copies rows.
  void draw(Canvas& canvas, Point origin, Size size) const;
  // Whether drawing at `size` paints every pixel of its rectangle, none blended (a plain
  // picture with no empty piece): what it draws does not depend on what lies under it.
  bool covers(Size size) const;
  // Whether drawing into (origin, origin + size) would leave `point` unpainted.
  bool is_transparent_at(Point point, Point origin, Size size) const;

  // The shared bitmaps (null for an empty picture).
  const PictureBitmap* bitmap() const;

 private:
  void release();

  PictureEntry* entry_ = nullptr;
  std::int32_t x0_ = 0, y0_ = 0, x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0, x3_ = 0, y3_ = 0;
  bool stretch_ = false;
};

// The number of cache entries (0 when no Picture lives and the cache is gone).
std::size_t picture_cache_size();

// Which copy of the alpha blend this process runs: "AVX-512" or "AVX2" (picked at start-up where
// the processor has it) or "plain" (the build's baseline instructions), for benchmarks to say what
// they timed.
const char* alpha_blend_copy();

}  // namespace zazaviz
