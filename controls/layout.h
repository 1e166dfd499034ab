// The stock controls' geometry as plain functions: the text frame's line wrapping, the picture
// control's fit, the progress bar's regions and pointer mapping and the beat indicator's cells. No
// control state, so each rule can be checked on its own.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/geometry.h"
#include "canvas/keywords.h"

namespace zazaviz {

// The break token of skin and language texts: a backslash followed by "n".
inline constexpr std::u16string_view kBreakToken = u"\\n";

// Lines of `text` wrapped to `available` pixels: at characters up to code 32 when the line gets
// too wide, always at line feeds and at the break token (which is dropped). `width` measures a
// candidate line. A word wider than `available` stays whole; a text always yields one line at
// least, a text ending in a break an empty last line.
std::vector<std::u16string> wrap_text(std::u16string_view text, int available,
                                      const std::function<int(std::u16string_view)>& width);

// Where a frame's lines go when there are several: for each line that fits, the rectangle it is
// drawn in (top-aligned, from its row down to the bottom inset); when one does not fit, `cut` and
// the row of the ellipsis, ending at the bottom inset. `heights` are the lines' heights.
struct FrameRows {
  std::vector<Rect> lines;
  bool cut = false;
  Rect ellipsis;
};
FrameRows frame_rows(Point position, Size size, Point border_min, Point border_max,
                     VAlignment valign, const std::vector<int>& heights);

// Where a picture of `picture` size is drawn in a control at `position`, `size`: shrunk by one
// factor (never enlarged) until it fits, then aligned. Empty when the picture has no extent.
Rect fit_picture(Point position, Size size, Size picture, HAlignment halign, VAlignment valign);

// A progress bar's parts for `orientation` 0 (down from the top), 1 (left from the right),
// 2 (up from the bottom) or 3 (right from the left). A `track_size` below 0 counts as 0, one
// longer than the bar as the whole bar (here and in `progress_value_at`).
struct ProgressLayout {
  bool progress_below = false;  // orientations 0, 3: background whole, progress over `part`
  Rect part;                    // the filled region (0, 3) or the unfilled one (1, 2)
  Rect thumb;
};
ProgressLayout progress_layout(int orientation, Point position, Size size, int track_size,
                               double value);

// The value that puts the thumb's centre under `point`, clamped to 0..1; 0 for a zero length
// left to move in and for an unknown orientation.
double progress_value_at(int orientation, Point point, Point position, Size size, int track_size);

// Cell `beat` of `beats` (at least 1) in a beat indicator at `area`: equal cells `gap` apart, at
// most `cell_width` wide (0: no limit) and at least 1, the row centred.
Rect beat_cell(const Rect& area, std::int32_t beats, std::int32_t beat, std::int32_t gap,
               std::int32_t cell_width);

}  // namespace zazaviz
