// A slider: a position bar between a left and a right arrow button, stepping by 0.05 between
// 0.0 and 1.0. Both arrows repeat while held (and while the arrow keys are held). The value lives
// in the bar ("pbPosition"): the owner reads and sets `position_bar.value` / set_value, and
// hears of every change through the bar's on_value_changed, which passes the panel untouched
// (the bar is its sender). A pick on the bar moves it there. UI thread only.
#pragma once

#include <string>

#include "controls/control_frame.h"
#include "controls/control_panel.h"
#include "controls/control_progress.h"
#include "metronome/controls/control_butt.h"

class PanelPosition : public zazaviz::ControlPanel {
 public:
  // The buttons repeat and never take the focus; the focus frame is hidden.
  PanelPosition(zazaviz::Container& container, const std::u16string& name);

  // The arrows step the bar; clicks of other senders end here.
  int on_click(zazaviz::Control* sender, int value) override;
  // A pick on the bar sets it; not passed on.
  int on_position_requested(zazaviz::Control* sender, double value) override;
  ~PanelPosition() override;
  void on_focus_gained() override;
  void on_focus_lost() override;
  bool on_key_down(int key_code) override;
  bool on_key_up(int key_code) override;

  static constexpr double kStep = 0.05;

  ControlButt left_button;
  ControlButt right_button;
  zazaviz::ControlProgress position_bar;
  zazaviz::ControlFrame focus_frame;
};
