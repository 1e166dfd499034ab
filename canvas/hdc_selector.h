// A scoped memory surface for a bitmap, so it can be the source of a block copy: made compatible
// with a given surface, the bitmap selected into it; on destruction the previous selection comes
// back and the surface goes.
#pragma once

#include <optional>

#include "platform/raster/dc.h"

namespace zazaviz {

class HDCSelector {
 public:
  // Nothing is made for a null bitmap (dc() is then null). A bitmap that cannot be selected (it
  // is selected into another surface) ends the program through the fatal error routine.
  HDCSelector(const platform::DrawContext& compatible, platform::Bitmap* bitmap);
  ~HDCSelector();
  HDCSelector(const HDCSelector&) = delete;
  HDCSelector& operator=(const HDCSelector&) = delete;

  platform::DrawContext* dc() { return dc_ ? &*dc_ : nullptr; }

 private:
  std::optional<platform::DrawContext> dc_;
  platform::Bitmap* previous_ = nullptr;
};

}  // namespace zazaviz
