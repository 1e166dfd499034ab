/*
 * Computes line breaks, rectangles and values from plain arguments, keeping nothing between calls.
 * progress_layout and progress_value_at are a pair: both have to limit the thumb in the same way,
 * or a press would not bring its centre under the pointer. frame_rows stacks lines whose heights
 * the caller has measured, such as those from wrap_text.
 */
#include "controls/layout.h"

#include <algorithm>
#include <cstdint>

namespace zazaviz {

std::vector<std::u16string> wrap_text(std::u16string_view text, int available,
                                      const std::function<int(std::u16string_view)>& width) {
  std::vector<std::u16string> lines;
  std::size_t line_start = 0, last_break = 0;
  // Ends a line at the last break when the text up to `i` is too wide; last_break equal to
  // line_start means that there is none yet, so a long word stays whole. With 5 characters of
  // room, "aa bb cc" fits up to the second space; at the end it is too wide, so "aa bb" goes out
  // and "cc" follows by the forced call.
  const auto try_break = [&](std::size_t i, bool forced) {
    const std::u16string_view candidate = text.substr(line_start, i - line_start);
    if (width(candidate) > available && last_break != line_start) {
      lines.emplace_back(text.substr(line_start, last_break - line_start));
      line_start = last_break = last_break + 1;  // the break character is dropped
    } else if (forced) {
      lines.emplace_back(candidate);
      line_start = last_break = i + 1;
    }
  };
  std::size_t i = 0;
  while (i < text.size()) {
    if (text.substr(i, kBreakToken.size()) == kBreakToken) {
      try_break(i, false);
      last_break = i;
      try_break(i, true);
      i += kBreakToken.size();
      // try_break has stepped over one character only; this skips the rest of the token.
      line_start = last_break = i;
      continue;
    }
    const char16_t c = text[i];
    if (c <= 32) {
      try_break(i, false);
      last_break = i;
      if (c == 10) try_break(i, true);
    }
    ++i;
  }
  try_break(text.size(), false);
  // The unforced call before may have wrapped at an earlier break; this one adds what is left,
  // even if empty.
  try_break(text.size(), true);
  return lines;
}

FrameRows frame_rows(Point p, Size s, Point border_min, Point border_max, VAlignment valign,
                     const std::vector<int>& heights) {
  FrameRows out;
  int total = 0;
  for (int t : heights) total += t;
  int top = border_min.y;
  if (valign == VAlignment::VCENTER) top = border_min.y + std::max(0, (s.height - total) / 2);
  // `remaining` then starts out equal to `total`, so no line is cut: a text that is too tall
  // begins above the frame.
  if (valign == VAlignment::BOTTOM) top = s.height - border_max.y - total;
  const int width = s.width - border_min.x - border_max.x;
  Point at{p.x + border_min.x, p.y + top};
  // Height 50, insets of 5, TOP and four lines of 12: 40 remain at first and 4 after three lines,
  // so the fourth is cut and the ellipsis row runs from 33 to 45.
  int remaining = s.height - top - border_max.y;
  for (int t : heights) {
    if (remaining < t) {
      out.cut = true;
      out.ellipsis =
          Rect(Point{p.x + border_min.x, p.y + s.height - border_max.y - t}, Size{width, t});
      break;
    }
    out.lines.push_back(Rect(at, Size{width, remaining}));
    at.y += t;
    remaining -= t;
  }
  return out;
}

Rect fit_picture(Point position, Size size, Size picture, HAlignment halign, VAlignment valign) {
  if (picture.width == 0 || picture.height == 0) return {};
  const double sx = size.width < picture.width ? double(size.width) / picture.width : 1.0;
  const double sy = size.height < picture.height ? double(size.height) / picture.height : 1.0;
  // The smaller factor serves both directions and keeps the proportions: 200 by 100 in 100 by 100
  // gives 0.5, so 100 by 50, which VCENTER moves down by 25.
  const double s = std::min(sx, sy);
  const int w = static_cast<int>(picture.width * s), h = static_cast<int>(picture.height * s);
  int x = position.x, y = position.y;
  if (halign == HAlignment::CENTER) x += (size.width - w) / 2;
  if (halign == HAlignment::RIGHT) x += size.width - w;
  if (valign == VAlignment::VCENTER) y += (size.height - h) / 2;
  if (valign == VAlignment::BOTTOM) y += size.height - h;
  return Rect(Point{x, y}, Size{w, h});
}

namespace {

// A thumb is never shorter than nothing nor longer than its bar, so no figure below can wrap.
int thumb_within(int track_size, int extent) {
  return std::clamp(track_size, 0, std::max(0, extent));
}

}  // namespace

ProgressLayout progress_layout(int orientation, Point p, Size s, int track_size, double value) {
  ProgressLayout out;
  const bool vertical = orientation == 0 || orientation == 2;
  const int extent = std::max(0, vertical ? s.height : s.width);
  track_size = thumb_within(track_size, extent);
  // The thumb's start travels over the bar less the thumb. Width 100, thumb 10 and value 0.25
  // leave 90 to travel: `done` is 22 and `left` 67, both rounded down.
  const int length = extent - track_size;
  const int done = static_cast<int>(length * value);
  const int left = static_cast<int>(length * (1 - value));
  out.progress_below = orientation == 0 || orientation == 3;
  switch (orientation) {
    case 0:
      out.part = Rect(p, Size{s.width, done});
      out.thumb = Rect(Point{p.x, p.y + done}, Size{s.width, track_size});
      break;
    case 1:
      out.part = Rect(p, Size{left, s.height});
      out.thumb = Rect(Point{p.x + left, p.y}, Size{track_size, s.height});
      break;
    case 2:
      out.part = Rect(p, Size{s.width, left});
      out.thumb = Rect(Point{p.x, p.y + left}, Size{s.width, track_size});
      break;
    case 3:
      out.part = Rect(p, Size{done, s.height});
      out.thumb = Rect(Point{p.x + done, p.y}, Size{track_size, s.height});
      break;
    default:
      break;
  }
  return out;
}

double progress_value_at(int orientation, Point point, Point p, Size s, int track_size) {
  const bool vertical = orientation == 0 || orientation == 2;
  track_size = thumb_within(track_size, vertical ? s.height : s.width);
  // Taking off half the thumb turns its centre into its start, as progress_layout counts it: on a
  // bar from 0 to 100 with a thumb of 10, a press at 50 gives 45 of 90, so 0.5. The 64 bits keep
  // far-off points from overflowing.
  const std::int64_t half = track_size / 2;
  std::int64_t along = 0, length = 0;
  switch (orientation) {
    case 3:
      along = std::int64_t{point.x} - half - p.x;
      length = std::int64_t{s.width} - track_size;
      break;
    case 1:
      along = std::int64_t{p.x} + s.width - half - point.x;
      length = std::int64_t{s.width} - track_size;
      break;
    case 0:
      along = std::int64_t{point.y} - half - p.y;
      length = std::int64_t{s.height} - track_size;
      break;
    case 2:
      along = std::int64_t{p.y} + s.height - half - point.y;
      length = std::int64_t{s.height} - track_size;
      break;
    default:
      return 0;
  }
  // The thumb fills the bar and cannot move; this also avoids a division by zero.
  if (length == 0) return 0;
  return std::clamp(static_cast<double>(along) / length, 0.0, 1.0);
}

Rect beat_cell(const Rect& area, std::int32_t beats, std::int32_t beat, std::int32_t gap,
               std::int32_t cell_width) {
  const std::int32_t n = std::max(beats, 1);
  std::int32_t w = (area.width() - gap * (n - 1)) / n;
  if (cell_width > 0) w = std::min(w, cell_width);
  w = std::max(w, 1);
  // Four beats in width 100 with gap 4 get cells of 22. Limited to 10, the row is 52 wide and
  // starts 24 in, so beat 2 lies at 52.
  const std::int32_t row = w * n + gap * (n - 1);
  const std::int32_t left = area.left + (area.width() - row) / 2 + beat * (w + gap);
  return Rect(left, area.top, left + w, area.bottom);
}

}  // namespace zazaviz
