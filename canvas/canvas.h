// The drawing surface of one paint pass, with a stack of clip rectangles. Made by the form for
// each paint and destroyed at its end; used on the user-interface thread only.
#pragma once

#include <memory>

#include "canvas/geometry.h"

namespace platform {
class DrawContext;
}

namespace zazaviz {

class CanvasImpl;

class Canvas {
 public:
  // Draws on `surface`; the clip is the rectangle (origin, origin + size) until pushes narrow it.
  Canvas(platform::DrawContext& surface, Point origin, Size size);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  // Narrows the clip to its intersection with (origin, origin + size); an empty intersection
  // pushes an empty rectangle at the overlap's top-left corner. Balanced by pop_clip.
  void push_clip(Point origin, Size size);
  // Returns to the clip before the last push. The construction rectangle is never popped.
  void pop_clip();
  void fill_rect(Point origin, Size size, Color color);

  // The current clip (the top of the stack).
  Rect clip() const;

  CanvasImpl& impl() { return *impl_; }

 private:
  std::unique_ptr<CanvasImpl> impl_;
};

}  // namespace zazaviz
