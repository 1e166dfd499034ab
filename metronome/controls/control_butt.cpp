/*
 * A button that acts when it is pressed and, with auto_repeat, goes on acting ever faster while
 * held. A change of the pressed state starts or cancels the timer, and each tick sets the next
 * delay and fires again through fire_now().
 */
#include "metronome/controls/control_butt.h"

#include <algorithm>

#include "skin/keys.h"

ControlButt::ControlButt(zazaviz::Container& container, const std::u16string& name, int mode)
    : zazaviz::ControlButton(container, name, mode), repeat_timer(*this) {}

ControlButt::~ControlButt() {
  repeat_timer.cancel();
}

// Left empty so that fire_now(), which names the base class's version explicitly, decides when the
// action happens.
void ControlButt::fire_action(const zazaviz::ButtonEvent&) {}

void ControlButt::on_pressed_changed(bool pressed) {
  if (pressed) {
    if (fire_now() && auto_repeat) repeat_timer.start(kFirstRepeat);
    return;
  }
  repeat_count = 0;
  repeat_timer.cancel();
}

void ControlButt::on_timer(liba::Timer&) {
  // Returning without restarting the timer ends the repeat.
  if (!accepts_input()) return;
  const std::int32_t n = repeat_count;
  repeat_count += 1;
  // Restarted before the action: if the action releases the button, the cancel then also stops
  // this new delay.
  repeat_timer.start(repeat_delay(n));
  fire_now();
}

void ControlButt::set_key_pressed(bool pressed) {
  // Compares the overall state, so a key change that leaves it as it was fires nothing.
  const bool was = is_pressed();
  key_pressed = pressed;
  if (is_pressed() != was) on_pressed_changed(is_pressed());
  invalidate();
}

double ControlButt::repeat_delay(std::int32_t count) {
  // In whole milliseconds first: 0.15 - 0.005 * n in doubles lands a hair below the
  // millisecond, and the timer truncates.
  const int n = std::clamp(count, 0, 19);
  // 0.150 s for the first count, 0.100 s for count 10, and 0.055 s from count 19 on.
  return (150 - 5 * n) / 1000.0;
}

bool ControlButt::fire_now() {
  if (!accepts_input()) return false;
  ControlButton::fire_action(zazaviz::ButtonEvent{
      0, zazaviz::Point{position.x + size.width / 2, position.y + size.height / 2}});
  return true;
}

bool press_arrow_key(ControlButt& left, ControlButt& right, int key_code, bool pressed) {
  if (key_code == zazaviz::kKeyLeft) {
    left.set_key_pressed(pressed);
    return true;
  }
  if (key_code == zazaviz::kKeyRight) {
    right.set_key_pressed(pressed);
    return true;
  }
  return false;
}
