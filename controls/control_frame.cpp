/*
 * Turns a text into lines, a fitting size and finally pixels over a background. Properties are
 * read first, then layout fills `lines` and `auto_size`, which paint and design_size merely use;
 * so a change of text, font, insets or width has to be followed by layout, as in set_text and
 * set_rect. After a layout `lines` holds at least one entry, which paint relies on.
 */
#include "controls/control_frame.h"

#include <algorithm>

#include "canvas/canvas.h"
#include "controls/layout.h"

namespace zazaviz {

ControlFrame::ControlFrame(Container& c, const std::u16string& control_name, int control_mode)
    : Control(c, control_name, control_mode), break_token(kBreakToken) {
  focusable = false;
  read_frame_properties();
  layout(text);
}

ControlFrame::~ControlFrame() = default;

void ControlFrame::read_frame_properties() {
  if (mode == kModeCode) return;
  border_min = get_point(u"BorderMin", Point{});
  border_max = get_point(u"BorderMax", border_min);
  // Set before the lookups, so that a reload does not keep the former skin's alignment where a
  // lookup leaves its target alone.
  halign = HAlignment::CENTER;
  valign = VAlignment::VCENTER;
  find_keyword(kHAlignmentNames, get_string(u"HAlignment", u""), halign);
  find_keyword(kVAlignmentNames, get_string(u"VAlignment", u""), valign);
  background = get_picture(u"Normal", Picture());
  font = get_font(u"Normal", Font());
  color = get_color(u"Normal", Color{});
  text = get_string(u"Text", u"");
  wrap = get_integer(u"Wrap", 0) != 0;
  auto_size_on = get_integer(u"AutoSize", 0) != 0;
  ellipsis = get_integer(u"Ellipsis", 0) != 0;
}

// The skin's text replaces one given by set_text, so an owner with its own text has to set it
// again after a reload; in kModeCode the present values stay.
void ControlFrame::reload_properties() {
  Control::reload_properties();
  read_frame_properties();
  layout(text);
}

void ControlFrame::set_text(const std::u16string& new_text) {
  if (new_text == text) return;
  text = new_text;
  layout(text);
  invalidate();
}

void ControlFrame::set_rect(Point new_position, Size new_size) {
  Control::set_rect(new_position, new_size);
  layout(text);
}

Size ControlFrame::design_size() {
  return Size{std::max(skin_size.width, auto_size.width),
              std::max(skin_size.height, auto_size.height)};
}

void ControlFrame::layout(const std::u16string& new_text) {
  if (wrap) {
    const int available = size.width - border_min.x - border_max.x;
    lines = wrap_text(new_text, available,
                      [this](std::u16string_view line) { return font.measure(line).width; });
  } else {
    lines.assign(1, new_text);
  }
  // With insets of 5 on all sides, lines of 40 by 12 and 60 by 12 give 70 by 34. With auto_size_on
  // false only the insets count: 10 by 10.
  auto_size = Size{};
  if (auto_size_on)
    for (const std::u16string& line : lines) {
      const Size s = font.measure(line);
      auto_size.width = std::max(auto_size.width, s.width);
      auto_size.height += s.height;
    }
  auto_size.width += border_min.x + border_max.x;
  auto_size.height += border_min.y + border_max.y;
}

void ControlFrame::paint(Canvas& canvas, Point dirty_position, Size dirty_size) {
  const int x = position.x, y = position.y, w = size.width, h = size.height;
  background.draw(canvas, position, size);
  const int text_width = w - border_min.x - border_max.x;
  const auto draw_line = [&](const std::u16string& line, Point at, Size in, VAlignment v) {
    if (ellipsis)
      font.draw_ellipsis(canvas, color, line, at, in, halign, v);
    else
      font.draw(canvas, color, line, at, in, halign, v);
  };
  if (lines.size() == 1) {
    Point at{x + border_min.x, y + border_min.y};
    Size in{text_width, h - border_min.y - border_max.y};
    if (valign == VAlignment::VCENTER) {
      // Centred lines may reach into the smaller of the two insets.
      const int m = std::min(border_min.y, border_max.y);
      // Growing by m at both ends keeps the centre: height 40 with insets 4 and 10 gives a box
      // from 4 to 30, then from 0 to 34, both centred on 17.
      at.y -= m;
      in.height += 2 * m;
    }
    draw_line(lines.front(), at, in, valign);
  } else {
    canvas.push_clip(position, size);
    std::vector<int> heights;
    heights.reserve(lines.size());
    for (const std::u16string& line : lines) heights.push_back(font.measure(line).height);
    const FrameRows rows = frame_rows(position, size, border_min, border_max, valign, heights);
    // Bounded by the rows, which are fewer than the lines after a cut. Each row's top already
    // includes the vertical alignment, hence TOP.
    for (std::size_t i = 0; i < rows.lines.size(); ++i) {
      const Rect& r = rows.lines[i];
      draw_line(lines[i], Point{r.left, r.top}, Size{r.width(), r.height()}, VAlignment::TOP);
    }
    if (rows.cut && ellipsis)
      font.draw(canvas, color, u"\u2026", Point{rows.ellipsis.left, rows.ellipsis.top},
                Size{rows.ellipsis.width(), rows.ellipsis.height()}, halign, VAlignment::TOP);
    canvas.pop_clip();
  }
  Control::paint(canvas, dirty_position, dirty_size);
}

}  // namespace zazaviz
