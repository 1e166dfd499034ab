// The host window's pixels: what changed between two composed screens, and the integer zoom
// that copies a part of the screen into the window's framebuffer. No SDL here, so it can be
// tested on its own.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/raster/bitmap.h"
#include "platform/raster/geometry.h"

namespace platform {

// The rectangles of `after` whose pixels differ from `before` (screen coordinates), top to
// bottom, never overlapping. Rows that changed are grouped into bands; bands closer than a few
// rows are merged, and past a handful of bands everything becomes one rectangle, so a busy
// frame costs few window updates. When the sizes differ, the whole of `after`. Nothing changed:
// none.
std::vector<Rect> changed_rects(const Bitmap& before, const Bitmap& after);
// The same, looking only within `area` of the screen (the part that may have changed).
std::vector<Rect> changed_rects(const Bitmap& before, const Bitmap& after, Rect area);

// Copies `area` of `screen` (clipped to it) into a 32-bit framebuffer of the same pixel layout
// (0x00RRGGBB) at `zoom`: each screen pixel becomes zoom x zoom window pixels at (x * zoom,
// y * zoom). `pitch` is the framebuffer's row length in bytes; `fb_size` its size in pixels, which
// clips the copy as well.
void zoom_into(const Bitmap& screen, Rect area, int zoom, std::uint32_t* fb, int pitch,
               Size fb_size);

}  // namespace platform
