// The arrow button of the application's selectors: it acts the moment it is pressed (by the
// pointer or by a key) and, with `auto_repeat`, repeats while held, faster and faster: again
// after 0.75 s, then every 0.15 - 0.005 n s (n the repeats so far, at most 19), down to 55 ms.
// It never clicks on release. The repeat runs on a one-shot liba::Timer of the UI thread's
// scheduler; a button that is disabled while held lets the repeat lapse. UI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "controls/control_button.h"
#include "foundation/liba/timer.h"

class ControlButt : public zazaviz::ControlButton, public liba::Timer::Listener {
 public:
  ControlButt(zazaviz::Container& container, const std::u16string& name,
              int mode = zazaviz::kModeSkin);

  ~ControlButt() override;
  // The click a stock button fires on release (and for a command of its name): nothing here,
  // the press has already fired.
  void fire_action(const zazaviz::ButtonEvent& event) override;
  // Pressed: fires at once and arms the repeat; released: ends the repeat.
  void on_pressed_changed(bool pressed) override;
  void on_timer(liba::Timer& timer) override;
  using zazaviz::ControlButton::on_timer;

  // Puts the button into or out of its key-pressed state, as Enter on the focused button would
  // (the composites use it for their arrow keys).
  void set_key_pressed(bool pressed);

  std::int32_t repeat_count = 0;
  bool auto_repeat = false;
  liba::Timer repeat_timer;

  // The delay before the repeat after `repeat_count` repeats, in seconds.
  static double repeat_delay(std::int32_t repeat_count);
  static constexpr double kFirstRepeat = 0.75;

 private:
  // The click at the button's centre, when it accepts input; false when it does not.
  bool fire_now();
};

// The arrow keys of a composite holding a left and a right ControlButt (the selectors): Left and
// Right press (`pressed`) or release the matching button as its own key would. True when the key
// was one of the two.
bool press_arrow_key(ControlButt& left, ControlButt& right, int key_code, bool pressed);
