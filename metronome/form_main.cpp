/*
 * Runs the main form, which is also the beat engine whose frames the player pulls through the
 * level meter. The constructor fills the engine's words, connects that chain and starts playing;
 * the destructor takes the chain apart again. Commands, clicks, keys and taps arrive on the form's
 * handlers and end in the player, the properties or the engine. Tempo and pattern are shared with
 * the pull, so they are read and written through with_lock().
 */
#include "metronome/form_main.h"

#include <memory>

#include "audio/file_reader_wav.h"
#include "metronome/click.h"
#include "metronome/patterns.h"
#include "metronome/settings.h"
#include "metronome/skin_choice.h"
#include "metronome/tempo_table.h"
#include "platform/core/clock.h"
#include "platform/ui/shell.h"
#include "skin/device.h"
#include "skin/keys.h"

using namespace zazaviz;

namespace {

// A click from its WAV file: 4410 frames, padded with silence, silent when unreadable.
audio::PCMData load_click(const std::u16string& path) {
  audio::FileReaderWAVPCM reader(path);
  return fill_click(&reader);
}

Size current_screen() {
  const platform::Size s = screen_size();
  return Size{s.width, s.height};
}

}  // namespace

// ---- EasyTapControl

FormMainMetronome::EasyTapControl::EasyTapControl(FormMainMetronome& form,
                                                  const std::u16string& name)
    : Control(form, name, kModeSkin), owner(&form) {}

void FormMainMetronome::EasyTapControl::on_pointer_down(Point point, int double_tap) {
  // The tap comes before the base class's handling, so the tick count read in tap() is not delayed
  // by it.
  owner->tap();
  Control::on_pointer_down(point, double_tap);
}

void FormMainMetronome::EasyTapControl::on_pointer_up(Point point, int double_tap) {
  Control::on_pointer_up(point, double_tap);
}

// ---- FormMainMetronome

FormMainMetronome::FormMainMetronome(Properties& properties)
    : Form(nullptr, properties, u"FormMain"),
      tap_tempo(platform::tick_count()),
      skin_name_frame(*this, u"frmSkin"),
      play_check(*this, u"chkPlayStop"),
      tap_control(*this, u"EasyTap"),
      tap_target(player, *this, [this](std::int32_t t) { set_tempo(t); }) {
  // Clicks and starting words are put in place while the chain is still unconnected, so the first
  // pull finds them ready.
  set_clicks(load_click(u"%app_path%/ding.wav"), load_click(u"%app_path%/chpok.wav"));
  with_lock([this](Words words) {
    // Stands only until set_tempo(min_tempo) below stores 30.
    words.tempo = 40;
    words.pattern = 0;
    words.phase = 0;
    words.beat = 0;
    return 0;
  });
  min_tempo = metronome::min_tempo;
  max_tempo = metronome::max_tempo;
  tempo_thresholds = metronome::tempo_threshold_list();
  // Until the selectors exist the first notifications are stood in for: the tempo selector
  // starts at its first text, the cyclic measure selector wraps to its last item.
  set_tempo(min_tempo);
  set_pattern(-1);

  // The engine feeds the level meter, which feeds the player. Both links are made before play(),
  // so playing does not start on a half-built chain.
  BeatEngine::attach(&level_meter);
  level_meter.attach(&player);
  player.play();
  play_check.set_checked(true);
  play_check.set_focusable(false);
  tap_control.set_focusable(false);
  show_skin_name();
  // The id is kept because timer() recognises its ticks by it and the destructor needs it to stop
  // the timer.
  window_timer = start_window_timer(window_timer_seconds);
}

FormMainMetronome::~FormMainMetronome() {
  // No pull may run into a half-destroyed form: detaching waits for one in progress.
  BeatEngine::attach(nullptr);
  stop_window_timer(window_timer);
}

void FormMainMetronome::on_timer(liba::Timer&) {}

std::int32_t FormMainMetronome::current_tempo() {
  return with_lock([](Words words) { return words.tempo; });
}

std::int32_t FormMainMetronome::current_pattern() {
  return with_lock([](Words words) { return words.pattern; });
}

void FormMainMetronome::set_tempo(std::int32_t t) {
  // Limited before it is stored: 300 is kept as 240 and 10 as 30, whoever calls.
  t = metronome::clamp_tempo(t);
  updating = true;
  with_lock([t](Words words) {
    words.tempo = t;
    return 0;
  });
  updating = false;
}

void FormMainMetronome::set_pattern(std::int32_t p) {
  const std::int32_t index = metronome::wrap_pattern(p);
  with_lock([index](Words words) {
    words.pattern = index;
    return 0;
  });
}

void FormMainMetronome::set_volume(double v) {
  player.set_volume(v);
}

void FormMainMetronome::tap() {
  tap_tempo.tap(platform::tick_count(), tap_target);
}

void FormMainMetronome::show_skin_name() {
  skin_name_frame.set_text(metronome::settings::base_name(properties->skin_path()));
}

// Moves the player only. A click comes from the check box, whose state is passed in here, while
// the Play and Stop commands set the box themselves after calling this.
void FormMainMetronome::show_playing(bool now_playing) {
  if (now_playing) {
    player.play();
  } else {
    player.pause();
  }
}

void FormMainMetronome::show_about() {}

int FormMainMetronome::on_click(Control* sender, int) {
  if (sender == &play_check) show_playing(play_check.checked);
  return 0;
}

int FormMainMetronome::on_command(const std::u16string& command) {
  if (command == u"Exit") {
    close();
  } else if (command == u"Play") {
    show_playing(true);
    play_check.set_checked(true);
  } else if (command == u"Stop") {
    show_playing(false);
    play_check.set_checked(false);
  } else if (command == u"#ScreenResolution#") {
    // Loads the same skin and language again; only the screen size is read anew.
    properties->load_skin(properties->skin_path(), properties->language_path(), current_screen());
    show_skin_name();
  } else if (command.compare(0, 5, u"Skin_") == 0) {
    // The prefix is five characters, so "Skin_Blue" passes on "Blue", and a bare "Skin_" passes an
    // empty name. "Language_" below works alike with nine.
    select_skin(*properties, command.substr(5));
  } else if (command.compare(0, 9, u"Language_") == 0) {
    select_language(*properties, command.substr(9));
  } else if (command == u"About") {
    show_about();
  }
  return 0;
}

int FormMainMetronome::on_value_changed(Control*) {
  return 0;
}

int FormMainMetronome::on_selection_changed(Control*) {
  return 0;
}

int FormMainMetronome::on_fill_menu(MenuEntry&) {
  return 0;
}

void FormMainMetronome::reload() {
  Form::reload();
  // Set after the base class has reloaded, so the name stands whatever the reload did to the
  // frame's text.
  show_skin_name();
}

bool FormMainMetronome::key_down(int key_code) {
  // The half-open range covers the ten digits, kKey0 to kKey0 + 9. A tap does not use the key up:
  // the base class still gets it and decides the result.
  if (key_code == kKeyEnter || (key_code >= kKey0 && key_code < kKey0 + 10)) tap();
  return Form::key_down(key_code);
}

bool FormMainMetronome::key_up(int key_code) {
  return Form::key_up(key_code);
}

void FormMainMetronome::timer(std::uint64_t id) {
  Form::timer(id);
  // Other timers of the form arrive here too, hence the id test. While the box is checked the
  // platform's idle count keeps starting over; once it is unchecked the count may run out.
  if (id == window_timer && play_check.checked) platform::shell::reset_idle_timer();
}
