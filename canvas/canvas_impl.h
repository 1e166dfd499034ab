// What Canvas holds: for the drawing code of this library (pictures, text), not for controls.
#pragma once

#include <vector>

#include "canvas/geometry.h"
#include "foundation/liba/nocopy.h"
#include "platform/raster/dc.h"

namespace zazaviz {

class CanvasImpl : liba::Nocopy {
 public:
  CanvasImpl(platform::DrawContext& surface, const Rect& clip);
  virtual ~CanvasImpl();

  void push_clip(const Rect& rect);
  void pop_clip();
  // The surface's clip is reset and limited to the top of the stack.
  void apply_clip();

  platform::DrawContext& surface;
  // Never empty: the construction rectangle stays at the bottom.
  std::vector<Rect> clip_stack;
};

inline platform::Rect to_platform(const Rect& r) {
  return {r.left, r.top, r.right, r.bottom};
}

}  // namespace zazaviz
