/*
 * Moves a position bar by arrow clicks, arrow keys or a pick on the bar itself. The panel keeps no
 * copy of the value: each path ends in the bar's set_value, and keys get there by pressing a
 * button whose click arrives in on_click.
 */
#include "metronome/controls/panel_position.h"

PanelPosition::PanelPosition(zazaviz::Container& container, const std::u16string& name)
    : zazaviz::ControlPanel(container, name),
      left_button(*children, u"btnLeft"),
      right_button(*children, u"btnRight"),
      position_bar(*children, u"pbPosition"),
      focus_frame(*children, u"frmFocus") {
  left_button.set_focusable(false);
  right_button.set_focusable(false);
  left_button.auto_repeat = true;
  right_button.auto_repeat = true;
  focus_frame.set_visible(false);
}

PanelPosition::~PanelPosition() = default;

int PanelPosition::on_click(zazaviz::Control* sender, int) {
  if (sender == &left_button) {
    // No limit is applied here: from 0.02 this asks for -0.03, so the range rests on set_value.
    position_bar.set_value(position_bar.value - kStep);
  } else if (sender == &right_button) {
    position_bar.set_value(position_bar.value + kStep);
  }
  return 0;
}

int PanelPosition::on_position_requested(zazaviz::Control* sender, double value) {
  if (sender == &position_bar) position_bar.set_value(value);
  return 0;
}

void PanelPosition::on_focus_gained() {
  zazaviz::ControlPanel::on_focus_gained();
  focus_frame.set_visible(true);
}

void PanelPosition::on_focus_lost() {
  // Both buttons repeat while pressed, so a key still held when the focus leaves must be released
  // here.
  left_button.set_key_pressed(false);
  right_button.set_key_pressed(false);
  focus_frame.set_visible(false);
  zazaviz::ControlPanel::on_focus_lost();
}

bool PanelPosition::on_key_down(int key_code) {
  return press_arrow_key(left_button, right_button, key_code, true);
}

bool PanelPosition::on_key_up(int key_code) {
  return press_arrow_key(left_button, right_button, key_code, false);
}
