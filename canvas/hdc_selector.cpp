/*
 * Selects a bitmap into a temporary compatible surface and undoes that on destruction.
 */
#include "canvas/hdc_selector.h"

#include "canvas/canvas_env.h"

namespace zazaviz {

HDCSelector::HDCSelector(const platform::DrawContext& compatible, platform::Bitmap* bitmap) {
  if (!bitmap) return;
  dc_.emplace(platform::DrawContext::compatible_with(compatible));
  if (!dc_->select_bitmap(bitmap, &previous_))
    canvas_env::fatal_error(u"HDCSelector::HDCSelector", u"Failed to select bitmap into context");
}

HDCSelector::~HDCSelector() {
  // Without a bitmap no surface was made, so there is nothing to restore.
  if (dc_) dc_->select_bitmap(previous_);
}

}  // namespace zazaviz
