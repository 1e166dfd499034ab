// The main form's tap pad: taps, the pressed look and tap count, the beat's pulse.
#include "metronome/app/form_main.h"

#include "platform/core/clock.h"

using namespace zazaviz;

// ---- EasyTapControl

FormMainMetronome::EasyTapControl::EasyTapControl(FormMainMetronome& form,
                                                  const std::u16string& name)
    : Control(form, name, kModeSkin), owner(&form) {
  read_looks();
}

void FormMainMetronome::EasyTapControl::read_looks() {
  pressed_picture = get_picture(u"Pressed", Picture());
  pulse = get_picture(u"Pulse", Picture());
  // Without a picture of its own an accent uses the plain pulse. The length is clamped to 0 to
  // 1000 ms and kept in microseconds: 120 becomes 120000.
  pulse_accent = get_picture(u"PulseAccent", pulse);
  pulse_us = std::clamp<std::int64_t>(get_integer(u"PulseMs", 120), 0, 1000) * 1000;
}

void FormMainMetronome::EasyTapControl::reload_properties() {
  Control::reload_properties();
  read_looks();
  invalidate();
}

void FormMainMetronome::EasyTapControl::paint(Canvas& canvas, Point dirty_position,
                                              Size dirty_size) {
  // Drawing order matters: the pressed picture covers the pulse, and the base class paints over
  // both.
  if (pulsing) (pulsing_accent ? pulse_accent : pulse).draw(canvas, position, size);
  if (pressed_look) pressed_picture.draw(canvas, position, size);
  Control::paint(canvas, dirty_position, dirty_size);
}

void FormMainMetronome::EasyTapControl::show_tap() {
  const std::int64_t now = platform::now_us();
  pressed_look = true;
  pressed_until_us = now + static_cast<std::int64_t>(pressed_seconds * 1e6);
  // Reads the owner's tap_count, so tap() must update it before calling here. -1 means no count is
  // waiting to end.
  count_until_us = owner->tap_count > 0 ? now + metronome::TapTempo::reset_seconds * 1000000LL : -1;
  invalidate();
  schedule();
}

void FormMainMetronome::EasyTapControl::on_timer() {
  // One timer serves the tap's pressed look, the tap count's end and the beat's pulse.
  const std::int64_t now = platform::now_us();
  if (pressed_look && now >= pressed_until_us) {
    pressed_look = false;
    invalidate();
  }
  if (count_until_us >= 0 && now >= count_until_us) {
    count_until_us = -1;
    owner->end_tap_count();
  }
  // Also arms the timer again, since refresh_pulse ends in schedule() on both of its paths.
  refresh_pulse();
}

void FormMainMetronome::EasyTapControl::refresh_pulse() {
  pulse_wake_us = -1;
  if (!pulse.is_loaded() && !pulse_accent.is_loaded()) {
    pulsing = false;  // a skin without the pictures: no pulse, and no wake for one
    schedule();
    return;
  }
  const BeatView v = owner->beat_view();
  const bool on = !v.resting && v.lit >= 0 && v.lit_for_us < pulse_us;
  // The shift is reached only when a beat is lit, so it is never negative. With accents 9 (binary
  // 1001), beats 0 and 3 are accented.
  const bool accent = on && ((v.accents >> v.lit) & 1u) != 0;
  if (on != pulsing || accent != pulsing_accent) {
    pulsing = on;
    pulsing_accent = accent;
    invalidate();
  }
  std::int64_t wake = v.next_change_us;
  // The timer must also wake to put the pulse out. Lit for 30000 of 120000 us with the next change
  // in 400000, it wakes in 90000.
  if (on) wake = wake < 0 ? pulse_us - v.lit_for_us : std::min(wake, pulse_us - v.lit_for_us);
  pulse_wake_us = wake;
  schedule();
}

// Arms the single timer for the nearest deadline. The pulse wake is already a delay; the other two
// are clock times, turned into delays here, and an overdue one becomes 0. Delays of 90000, 50000
// and 2000000 give 50000; with none, the timer stops.
void FormMainMetronome::EasyTapControl::schedule() {
  const std::int64_t now = platform::now_us();
  std::int64_t wake = pulse_wake_us;
  auto sooner = [&wake](std::int64_t w) { wake = wake < 0 ? w : std::min(wake, w); };
  if (pressed_look) sooner(std::max<std::int64_t>(pressed_until_us - now, 0));
  if (count_until_us >= 0) sooner(std::max<std::int64_t>(count_until_us - now, 0));
  if (wake >= 0) {
    start_timer(timer_seconds_for(wake));
  } else {
    stop_timer();
  }
}

void FormMainMetronome::EasyTapControl::on_pointer_down(Point point, int double_tap) {
  owner->tap();
  Control::on_pointer_down(point, double_tap);
}

void FormMainMetronome::EasyTapControl::on_pointer_up(Point point, int double_tap) {
  Control::on_pointer_up(point, double_tap);
}

void FormMainMetronome::tap() {
  tap_tempo.tap(platform::tick_count(), tap_target);
  const std::size_t intervals = tap_tempo.tap_intervals().size();
  // The first tap has no interval yet and counts as 1; two intervals make 3. Once there are enough
  // intervals, 0 ends the display.
  tap_count = intervals < metronome::TapTempo::tempo_intervals
                  ? static_cast<std::int32_t>(intervals) + 1
                  : 0;
  show_tap_count();
  tap_control.show_tap();
  show_beat();
}

void FormMainMetronome::show_tap_count() {
  auto* pad = dynamic_cast<ControlFrame*>(find_control(u"frmTapPad"));
  if (!pad) return;
  if (tap_count == 0) {
    if (pad_text) pad->set_text(*pad_text);
    pad_text.reset();
    return;
  }
  // The pad's own text is saved only at the first count. Saving it again would keep a count such
  // as "2 / 5" as the text to restore.
  if (!pad_text) pad_text = pad->text;
  const std::string count =
      std::to_string(tap_count) + " / " + std::to_string(metronome::TapTempo::tempo_intervals + 1);
  pad->set_text(std::u16string(count.begin(), count.end()));
}

void FormMainMetronome::end_tap_count() {
  tap_count = 0;
  show_tap_count();
}
