/*
 * Paints a control's face by copying stored pixels, drawing them first when no held face matches
 * the key and size. The array doubles as a recency list: each paint rotates its face to the front,
 * so the last place is the one to reuse. The first held_ places are in use.
 */
#include "canvas/face_cache.h"

#include <algorithm>

#include "canvas/canvas.h"
#include "canvas/canvas_impl.h"
#include "platform/raster/bitmap.h"
#include "platform/raster/dc.h"
#include "platform/raster/raster.h"

namespace zazaviz {

FaceCache::FaceCache() = default;
FaceCache::~FaceCache() = default;

void FaceCache::clear() {
  for (Face& f : faces_) f = Face{};
  held_ = 0;
}

bool FaceCache::Face::matches(const FaceKey& key, Size s) const {
  // Only the first count words are compared; a reused place may hold older values beyond them.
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
    // With one face held, at is 1 and held_ becomes 2; with three held, at is 2 and held_ stays 3.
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
    // The key only views its text, which may be gone by the next paint.
    f.text.assign(key.text);
  }
  // Most recent first.
  std::rotate(faces_.begin(), faces_.begin() + at, faces_.begin() + at + 1);
  const Rect clip = canvas.clip();
  const platform::Rect area{std::max({origin.x, clip.left, 0}), std::max({origin.y, clip.top, 0}),
                            std::min({origin.x + size.width, clip.right, target->width()}),
                            std::min({origin.y + size.height, clip.bottom, target->height()})};
  // The negated origin turns target coordinates into face ones: with origin.x 20, target column 25
  // reads face column 5.
  platform::copy_area(*target, area, *faces_[0].pixels, -origin.x, -origin.y);
  return true;
}

}  // namespace zazaviz
