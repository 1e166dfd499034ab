// The drawing gallery that canvas_gallery writes as a picture: nine-part buttons (stretched and
// tiled, with a 1-bit mask), a one-pixel frame, alpha-masked glows over a checkerboard, and
// aligned and cut texts, so a person can look at what the canvas draws. Its bitmaps are
// "%app_path%/gallery/*.bmp".
#pragma once

#include "platform/raster/dc.h"
#include "platform/raster/geometry.h"

// Draws the gallery into `area` of the surface (UI thread).
void draw_gallery(platform::DrawContext& dc, const platform::Rect& area);
