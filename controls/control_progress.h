// A value between 0 and 1 shown as a filled bar with a movable thumb, in one of four directions.
// Pointer drags become value requests to the owner, who decides and calls set_value: the bar
// never changes its own value on a drag.
#pragma once

#include "canvas/picture.h"
#include "skin/control.h"

namespace zazaviz {

class ControlProgressBase : public Control {
 public:
  ControlProgressBase(Container& container, const std::u16string& name, int mode = kModeSkin);
  ~ControlProgressBase() override;
  void on_pointer_move(Point point) override;
  void on_pointer_down(Point point, int double_tap) override;
  void on_pointer_up(Point point, int double_tap) override;
  void reload_properties() override;
  // Reports on_position_requested to the owner.
  virtual void request_value(double value);
  // Reports on_value_changed to the owner, who reads `value`.
  virtual void value_changed();
  // The value a press at `point` asks for.
  virtual double value_at(Point point) = 0;

  // Clamped to 0..1; reported and redrawn only when it changes.
  void set_value(double value);

  Picture background;
  Picture track;
  Picture track_disabled;
  double value = 0;
  bool dragging = false;

 private:
  void read_base_properties();
};

class ControlProgress : public ControlProgressBase {
 public:
  ControlProgress(Container& container, const std::u16string& name, int mode = kModeSkin);
  ~ControlProgress() override;
  void paint(Canvas& canvas, Point dirty_position, Size dirty_size) override;
  void reload_properties() override;
  double value_at(Point point) override;

  Picture progress;
  int orientation = 3;  // 0 down, 1 left, 2 up, 3 right, as the value grows
  int track_size = 0;   // the thumb's length along the bar

 private:
  void read_progress_properties();
};

}  // namespace zazaviz
