/*
 * Splits a slider into input and drawing. A press or drag goes through value_at to request_value
 * and the owner; only set_value changes `value`, reports it and redraws, so the thumb stays put
 * until the owner answers. Each class reads its own properties in its constructor and again in
 * reload_properties, base class first. The geometry of painting and pointer mapping comes from the
 * same pair of layout functions.
 */
#include "controls/control_progress.h"

#include <algorithm>

#include "controls/layout.h"
#include "skin/container.h"

namespace zazaviz {

ControlProgressBase::ControlProgressBase(Container& c, const std::u16string& control_name,
                                         int control_mode)
    : Control(c, control_name, control_mode) {
  read_base_properties();
}

ControlProgressBase::~ControlProgressBase() = default;

void ControlProgressBase::read_base_properties() {
  if (mode == kModeCode) return;
  background = get_picture(u"Background", Picture());
  track = get_picture(u"Track", Picture());
  track_disabled = get_picture(u"TrackDisabled", Picture());
}

void ControlProgressBase::reload_properties() {
  Control::reload_properties();
  read_base_properties();
}

void ControlProgressBase::on_pointer_down(Point point, int double_tap) {
  // The second press of a double tap starts no drag and requests nothing.
  if (double_tap) return;
  dragging = true;
  request_value(value_at(point));
}

void ControlProgressBase::on_pointer_move(Point point) {
  if (dragging) request_value(value_at(point));
}

void ControlProgressBase::on_pointer_up(Point, int) {
  dragging = false;
}

void ControlProgressBase::request_value(double requested) {
  container->on_position_requested(this, requested);
}

void ControlProgressBase::value_changed() {
  container->on_value_changed(this);
}

void ControlProgressBase::set_value(double new_value) {
  // Clamped before the comparison: asking for 1.5 at value 1 reports nothing.
  new_value = std::clamp(new_value, 0.0, 1.0);
  if (new_value == value) return;
  // Stored before the report, because the owner reads `value` there; a set_value with the same
  // number from inside the report then returns at once.
  value = new_value;
  value_changed();
  invalidate();
}

ControlProgress::ControlProgress(Container& c, const std::u16string& control_name, int control_mode)
    : ControlProgressBase(c, control_name, control_mode) {
  read_progress_properties();
}

ControlProgress::~ControlProgress() = default;

void ControlProgress::read_progress_properties() {
  if (mode == kModeCode) return;
  orientation = get_integer(u"Orientation", 3);
  progress = get_picture(u"Progress", Picture());
  track_size = get_scaled_integer(u"TrackSize", 0);
}

void ControlProgress::reload_properties() {
  ControlProgressBase::reload_properties();
  read_progress_properties();
}

double ControlProgress::value_at(Point point) {
  return progress_value_at(orientation, point, position, size, track_size);
}

void ControlProgress::paint(Canvas& canvas, Point dirty_position, Size dirty_size) {
  // The upper picture covers just `part`, which starts at the bar's top left corner. When the
  // value grows left or up, that corner is the unfilled end, so the two pictures swap roles. The
  // thumb comes last, over the seam.
  const ProgressLayout l = progress_layout(orientation, position, size, track_size, value);
  const Picture& whole = l.progress_below ? background : progress;
  const Picture& part = l.progress_below ? progress : background;
  whole.draw(canvas, position, size);
  part.draw(canvas, Point{l.part.left, l.part.top}, Size{l.part.width(), l.part.height()});
  const Picture& thumb = accepts_input() ? track : track_disabled;
  thumb.draw(canvas, Point{l.thumb.left, l.thumb.top}, Size{l.thumb.width(), l.thumb.height()});
  Control::paint(canvas, dirty_position, dirty_size);
}

}  // namespace zazaviz
