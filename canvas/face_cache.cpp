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
  pixels_.reset();
  key_ = FaceKey{};
}

bool FaceCache::paint(Canvas& canvas, Point origin, Size size, const FaceKey& key,
                      const std::function<void(Canvas&)>& draw) {
  platform::Bitmap* target = canvas.impl().surface.bitmap();
  if (!target || size.width <= 0 || size.height <= 0) return false;
  if (!holds(key, size)) {
    pixels_ = std::make_unique<platform::Bitmap>(size.width, size.height);
    platform::DrawContext dc(*pixels_);
    Canvas own(dc, Point{0, 0}, size);
    draw(own);
    size_ = size;
    key_ = key;
  }
  const Rect clip = canvas.clip();
  const int left = std::max({origin.x, clip.left, 0});
  const int top = std::max({origin.y, clip.top, 0});
  const int right = std::min({origin.x + size.width, clip.right, target->width()});
  const int bottom = std::min({origin.y + size.height, clip.bottom, target->height()});
  if (left >= right) return true;
  for (int y = top; y < bottom; ++y)
    std::memcpy(target->row(y) + left, pixels_->row(y - origin.y) + (left - origin.x),
                static_cast<std::size_t>(right - left) * 4);
  return true;
}

}  // namespace zazaviz
