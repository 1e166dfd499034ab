// A control's drawn face kept as pixels: while what the face depends on stays the same (the key
// its control makes of its state, looks and size), repainting it copies rows instead of drawing
// pictures and text again. Only for faces that paint every pixel of their rectangle themselves
// (see Picture::covers), as a kept face cannot show what lies under it. Main thread.
//
// Up to kFaces faces are kept, the least recently painted dropped first, so a control that
// toggles between two or three looks (pressed and released, a pulse) copies each of them: at
// most kFaces bitmaps of the control's size per cache.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "canvas/geometry.h"

namespace platform {
class Bitmap;
}

namespace zazaviz {

class Canvas;

// What a face's pixels depend on: numbers (pictures, colours, sizes, states) and a text, which
// the key only refers to (the cache keeps its own copy).
struct FaceKey {
  static constexpr int capacity = 32;
  std::array<std::int64_t, capacity> words{};
  int count = 0;
  std::u16string_view text;
  void add(std::int64_t word) {
    if (count < capacity) words[static_cast<std::size_t>(count++)] = word;
  }
};

// Draws a face onto the canvas given (top-left at 0, 0): a borrowed callable, neither copied nor
// allocated, for the duration of one paint call.
class FaceDraw {
 public:
  template <class F>
  FaceDraw(const F& draw)  // implicit: callers pass a lambda
      : draw_(&draw), call_([](const void* d, Canvas& c) { (*static_cast<const F*>(d))(c); }) {}
  void operator()(Canvas& canvas) const { call_(draw_, canvas); }

 private:
  const void* draw_;
  void (*call_)(const void*, Canvas&);
};

class FaceCache {
 public:
  static constexpr int kFaces = 3;

  FaceCache();
  ~FaceCache();
  FaceCache(const FaceCache&) = delete;
  FaceCache& operator=(const FaceCache&) = delete;

  // Copies the face onto the canvas at `origin` (under its clip), first drawing it anew with
  // `draw` (on a canvas of its own, the face's top-left at 0, 0) unless one was made for `key`
  // and `size`. False, drawing nothing, for a canvas without pixels of its own: draw in place
  // then.
  bool paint(Canvas& canvas, Point origin, Size size, const FaceKey& key, FaceDraw draw);
  // Forgets the faces (the skin changed).
  void clear();
  bool holds(const FaceKey& key, Size size) const { return find(key, size) >= 0; }

 private:
  struct Face {
    std::unique_ptr<platform::Bitmap> pixels;
    Size size;
    std::array<std::int64_t, FaceKey::capacity> words{};
    int count = 0;
    std::u16string text;
    bool matches(const FaceKey& key, Size s) const;
  };
  // The index of the face made for `key` and `size`, or -1.
  int find(const FaceKey& key, Size size) const;

  std::array<Face, kFaces> faces_;  // most recently painted first; the held ones first
  int held_ = 0;
};

}  // namespace zazaviz
