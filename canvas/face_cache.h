// A control's drawn face kept as pixels: while what the face depends on stays the same (the key
// its control makes of its state, looks and size), repainting it copies rows instead of drawing
// pictures and text again. Only for faces that paint every pixel of their rectangle themselves
// (see Picture::covers), as a kept face cannot show what lies under it. Main thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "canvas/geometry.h"

namespace platform {
class Bitmap;
}

namespace zazaviz {

class Canvas;

// What a face's pixels depend on: numbers (pictures, colours, sizes, states) and a text.
struct FaceKey {
  static constexpr int capacity = 32;
  std::array<std::int64_t, capacity> words{};
  int count = 0;
  std::u16string text;
  void add(std::int64_t word) {
    if (count < capacity) words[static_cast<std::size_t>(count++)] = word;
  }
  bool operator==(const FaceKey& other) const = default;
};

class FaceCache {
 public:
  FaceCache();
  ~FaceCache();
  FaceCache(const FaceCache&) = delete;
  FaceCache& operator=(const FaceCache&) = delete;

  // Copies the face onto the canvas at `origin` (under its clip), first drawing it anew with
  // `draw` (on a canvas of its own, the face's top-left at 0, 0) unless it was made for `key` and
  // `size`. False, drawing nothing, for a canvas without pixels of its own: draw in place then.
  bool paint(Canvas& canvas, Point origin, Size size, const FaceKey& key,
             const std::function<void(Canvas&)>& draw);
  // Forgets the face (the skin changed).
  void clear();
  bool holds(const FaceKey& key, Size size) const {
    return pixels_ && size_ == size && key_ == key;
  }

 private:
  std::unique_ptr<platform::Bitmap> pixels_;
  Size size_;
  FaceKey key_;
};

}  // namespace zazaviz
