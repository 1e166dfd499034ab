/*
 * Keeps a stack of clip rectangles and sets the surface's own clip from the top after each push or
 * pop. Each pushed rectangle is already cut to the one below, so the top alone is the whole clip.
 * Drawing calls do no clipping arithmetic here.
 */
#include "canvas/canvas.h"

#include <algorithm>

#include "canvas/canvas_impl.h"

namespace zazaviz {

CanvasImpl::CanvasImpl(platform::DrawContext& s, const Rect& clip) : surface(s), clip_stack{clip} {
  apply_clip();
}

CanvasImpl::~CanvasImpl() = default;

void CanvasImpl::push_clip(const Rect& rect) {
  const Rect& top = clip_stack.back();
  Rect r(std::max(rect.left, top.left), std::max(rect.top, top.top),
         std::min(rect.right, top.right), std::min(rect.bottom, top.bottom));
  // Pushing (20, 2, 30, 8) on (0, 0, 10, 10) gives right 10 < left 20; it is stored as (20, 2, 20,
  // 2), so no inverted rectangle reaches the surface.
  if (r.empty()) {
    r.right = r.left;
    r.bottom = r.top;
  }
  clip_stack.push_back(r);
  apply_clip();
}

void CanvasImpl::pop_clip() {
  if (clip_stack.size() > 1) clip_stack.pop_back();
  apply_clip();
}

void CanvasImpl::apply_clip() {
  surface.reset_clip();
  surface.limit_clip(to_platform(clip_stack.back()));
}

Canvas::Canvas(platform::DrawContext& surface, Point origin, Size size)
    : impl_(std::make_unique<CanvasImpl>(surface, Rect(origin, size))) {}

Canvas::~Canvas() = default;

void Canvas::push_clip(Point origin, Size size) {
  impl_->push_clip(Rect(origin, size));
}
void Canvas::pop_clip() {
  impl_->pop_clip();
}

void Canvas::fill_rect(Point origin, Size size, Color color) {
  platform::fill_rect(impl_->surface, to_platform(Rect(origin, size)), color.pixel());
}

Rect Canvas::clip() const {
  return impl_->clip_stack.back();
}

}  // namespace zazaviz
