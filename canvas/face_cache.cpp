#include "canvas/face_cache.h"

#include <algorithm>
#include <cstring>

#include "canvas/canvas.h"
#include "canvas/canvas_impl.h"
#include "platform/raster/bitmap.h"
#include "platform/raster/dc.h"

namespace zazaviz {

FaceCache::FaceCache() = default;
FaceCache::~FaceCache() = default;

void FaceCache::clear() {
  for (Face& f : faces_) f = Face{};
  held_ = 0;
}

bool FaceCache::Face::matches(const FaceKey& key, Size s) const {
  return size == s && count == key.count &&
         std::equal(words.begin(), words.begin() + count, key.words.begin()) && text == key.text;
}

int FaceCache::find(const FaceKey& key, Size size) const {
  for (int i = 0; i < held_; ++i)
    if (faces_[static_cast<std::size_t>(i)].matches(key, size)) return i;
  return -1;
}

bool FaceCache::paint(Canvas& canvas, Point origin, Size size, const FaceKey& key, FaceDraw draw) {
  platform::Bitmap* target = canvas.impl().surface.bitmap();
  if (!target || size.width <= 0 || size.height <= 0) return false;
  int at = find(key, size);
  if (at < 0) {
    // A new face takes a free place, or the least recently painted one's.
    at = std::min(held_, kFaces - 1);
    held_ = std::max(held_, at + 1);
    Face& f = faces_[static_cast<std::size_t>(at)];
    if (!f.pixels || f.size != size)
      f.pixels = std::make_unique<platform::Bitmap>(size.width, size.height);
    platform::DrawContext dc(*f.pixels);
    Canvas own(dc, Point{0, 0}, size);
    draw(own);
    f.size = size;
    f.words = key.words;
    f.count = key.count;
    f.text.assign(key.text);
  }
  // Most recent first.
  std::rotate(faces_.begin(), faces_.begin() + at, faces_.begin() + at + 1);
  const platform::Bitmap& pixels = *faces_[0].pixels;
  const Rect clip = canvas.clip();
  const int left = std::max({origin.x, clip.left, 0});
  const int top = std::max({origin.y, clip.top, 0});
  const int right = std::min({origin.x + size.width, clip.right, target->width()});
  const int bottom = std::min({origin.y + size.height, clip.bottom, target->height()});
  if (left >= right || top >= bottom) return true;
  const std::size_t bytes = static_cast<std::size_t>(right - left) * 4;
  const std::size_t to_step = static_cast<std::size_t>(target->width());
  const std::size_t from_step = static_cast<std::size_t>(pixels.width());
  std::uint32_t* to = target->row(top) + left;
  const std::uint32_t* from = pixels.row(top - origin.y) + (left - origin.x);
  for (int y = top; y < bottom; ++y, to += to_step, from += from_step) std::memcpy(to, from, bytes);
  return true;
}

}  // namespace zazaviz
