#include "metronome/app/form_main.h"

#include <algorithm>
#include <ctime>
#include <limits>
#include <memory>
#include <string>

#include "audio/file_reader_wav.h"
#include "dialogs/form_about.h"
#include "foundation/os/application.h"
#include "foundation/os/log.h"
#include "foundation/os/path.h"
#include "menus/menu_entry.h"
#include "menus/menu_manager.h"
#include "metronome/app/form_practice.h"
#include "metronome/app/setlists.h"
#include "metronome/app/skin_choice.h"
#include "metronome/app/sound_choice.h"
#include "metronome/engine/click.h"
#include "metronome/engine/patterns.h"
#include "metronome/engine/presets.h"
#include "metronome/engine/settings.h"
#include "metronome/engine/tempo_table.h"
#include "metronome/engine/texts.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"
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
    : Control(form, name, kModeSkin), owner(&form) {
  read_looks();
}

void FormMainMetronome::EasyTapControl::read_looks() {
  pressed_picture = get_picture(u"Pressed", Picture());
  pulse = get_picture(u"Pulse", Picture());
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
  if (pulsing) (pulsing_accent ? pulse_accent : pulse).draw(canvas, position, size);
  if (pressed_look) pressed_picture.draw(canvas, position, size);
  Control::paint(canvas, dirty_position, dirty_size);
}

void FormMainMetronome::EasyTapControl::show_tap() {
  const std::int64_t now = platform::now_us();
  pressed_look = true;
  pressed_until_us = now + static_cast<std::int64_t>(pressed_seconds * 1e6);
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
  const bool accent = on && ((v.accents >> v.lit) & 1u) != 0;
  if (on != pulsing || accent != pulsing_accent) {
    pulsing = on;
    pulsing_accent = accent;
    invalidate();
  }
  std::int64_t wake = v.next_change_us;
  if (on) wake = wake < 0 ? pulse_us - v.lit_for_us : std::min(wake, pulse_us - v.lit_for_us);
  pulse_wake_us = wake;
  schedule();
}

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

// ---- SongFrame

namespace {

bool lists_song(Container& form) {
  const std::int32_t count = form.properties->control_count(form.form_name);
  for (std::int32_t i = 0; i < count; ++i)
    if (form.properties->control_at(form.form_name, i).name == u"frmSong") return true;
  return false;
}

}  // namespace

// Read at construction like every skin control when the skin lists it, so it is placed and
// stacked on registration as they are.
FormMainMetronome::SongFrame::SongFrame(Container& form)
    : ControlFrame(form, u"frmSong", lists_song(form) ? kModeSkin : kModeCode) {}

void FormMainMetronome::SongFrame::reload_properties() {
  mode = lists_song(*container) ? kModeSkin : kModeCode;
  if (mode == kModeCode) {
    skin_position = Point{};
    skin_size = Size{};
    set_rect(Point{}, Size{});
  }
  ControlFrame::reload_properties();
}

// ---- FormMainMetronome

FormMainMetronome::FormMainMetronome(Properties& properties,
                                     const metronome::settings::SoundSettings& sound)
    : Form(nullptr, properties, u"FormMain"),
      tap_tempo(platform::tick_count()),
      skin_name_frame(*this, u"frmSkin"),
      song_name_frame(*this),
      play_item(*this, u"Play", u"Play:)", 1, kPlacementOk),
      stop_item(*this, u"Stop", u"Stop:)", 0, kPlacementOk),
      tempo_name_combo(*this, u"panelTempoName"),
      tempo_combo(*this, u"panelTempo"),
      measure_combo(*this, u"panelMeasure"),
      volume_panel(*this, u"panelVolume"),
      play_check(*this, u"chkPlayStop"),
      tap_control(*this, u"EasyTap"),
      menu_item(*this, u"Menu", u"Menu", 1, kPlacementMenu),
      main_menu(*this, u"MenuMain"),
      tap_target(player, *this, [this](std::int32_t t) { set_tempo(t); }) {
  // One statement each: as two arguments of one call their order would be the compiler's.
  audio::PCMData ding = load_click(u"%app_path%/ding.wav");
  audio::PCMData chpok = load_click(u"%app_path%/chpok.wav");
  set_clicks(ding, chpok);
  if (!sound.sound.empty() && sound.sound != metronome::default_sound_set) {
    // Before the engine plays, so the first click is the set's already.
    const std::vector<metronome::SoundSet> sets = list_sound_sets_logged();
    const metronome::SoundSet& chosen = metronome::find_sound_set(sets, sound.sound);
    if (chosen.name != sound_name) set_clicks(chosen.accent, chosen.normal, chosen.subdivision);
    sound_name = chosen.name;
  }
  set_subdivision(sound.subdivision);
  set_count_in_click(metronome::count_in_click(normal_click));
  with_lock([](Words words) {
    words.tempo = 40;
    words.pattern = 0;
    words.phase = 0;
    words.beat = 0;
    return 0;
  });
  min_tempo = metronome::min_tempo;
  max_tempo = metronome::max_tempo;

  // The selectors' first notifications set the tempo and the pattern: 30 and 7 from here on.
  tempo_name_combo.set_cyclic(false);
  for (std::int32_t i = 0; i < metronome::tempo_name_count; ++i) {
    tempo_name_combo.items.emplace_back(metronome::tempo_names[i]);
    tempo_thresholds.push_back(metronome::tempo_thresholds[i]);
  }
  tempo_name_combo.left_button.auto_repeat = true;
  tempo_name_combo.right_button.auto_repeat = true;
  tempo_name_combo.refresh();

  tempo_combo.set_cyclic(false);
  for (std::int32_t t = min_tempo; t <= max_tempo; ++t)
    tempo_combo.items.push_back(metronome::tempo_text(t));
  tempo_combo.left_button.auto_repeat = true;
  tempo_combo.right_button.auto_repeat = true;
  tempo_combo.refresh();

  measure_combo.items = metronome::pattern_name_items();
  measure_combo.refresh();

  practice_day = metronome::settings::read_practice_day();
  practice_choice = metronome::settings::read_practice();
  practice_tempo = std::make_unique<CActiveNotice>(os::current_application()->scheduler(), [this] {
    const std::int32_t t = with_lock([this](Words) { return practice.tempo(); });
    if (t > 0 && t != tempo_combo.index + min_tempo) set_tempo(t);
  });
  BeatEngine::attach(&level_meter);
  level_meter.attach(&player);
  // Playing, but the chain pulls from begin_playing() on: a block pulled now would hold the
  // first beat at the selectors' tempo, not the stored one.
  play_item.set_visible(false);
  play_check.set_checked(true);
  play_check.set_focusable(false);
  tap_control.set_focusable(false);
  show_skin_name();
  window_timer = start_window_timer(window_timer_seconds);
  beat_shown = true;
  bind_beat_indicators(*this);
  tap_control.refresh_pulse();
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
  t = std::clamp(t, min_tempo, max_tempo);
  updating = true;
  with_lock([t](Words words) {
    words.tempo = t;
    return 0;
  });
  tempo_combo.set_index(t - min_tempo);
  tempo_name_combo.set_index(metronome::tempo_name_index(t));
  updating = false;
  if (link_sync && !applying_link) link_sync->commit_tempo(t);
  show_beat();
}

void FormMainMetronome::set_pattern(std::int32_t p) {
  measure_combo.set_index(p);
  const std::int32_t index = measure_combo.index;
  with_lock([index](Words words) {
    words.pattern = index;
    return 0;
  });
  show_beat();
}

std::vector<metronome::SoundSet> FormMainMetronome::list_sound_sets_logged() {
  std::vector<metronome::SoundSet> sets = metronome::list_sound_sets();
  for (const metronome::SoundSet& set : sets)
    if (!set.usable())
      os::get_log() << u"Sound set " << set.name << u" not offered: " << set.detail << u"\n";
  return sets;
}

void FormMainMetronome::select_sound(const std::u16string& name) {
  const std::vector<metronome::SoundSet> sets = list_sound_sets_logged();
  const metronome::SoundSet& chosen = metronome::find_sound_set(sets, name);
  if (chosen.name == sound_name) return;
  set_sound(chosen.accent, chosen.normal, chosen.subdivision);
  set_count_in_click(metronome::count_in_click(chosen.normal));
  sound_name = chosen.name;
}

void FormMainMetronome::set_volume(double v) {
  player.set_volume(v);
  volume_panel.position_bar.set_value(v);
}

void FormMainMetronome::begin_playing() {
  if (!playing()) return;
  playing_since = platform::tick_count();
  // A stored practice program starts with the first pull, on a measure's start.
  if (practice_choice.program()) {
    with_lock([this](Words words) {
      practice.start(words, practice_choice);
      return 0;
    });
  }
  player.play();
  show_beat();
}

void FormMainMetronome::tap() {
  tap_tempo.tap(platform::tick_count(), tap_target);
  const std::size_t intervals = tap_tempo.tap_intervals().size();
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
  if (!pad_text) pad_text = pad->text;
  const std::string count =
      std::to_string(tap_count) + " / " + std::to_string(metronome::TapTempo::tempo_intervals + 1);
  pad->set_text(std::u16string(count.begin(), count.end()));
}

void FormMainMetronome::end_tap_count() {
  tap_count = 0;
  show_tap_count();
}

std::int64_t FormMainMetronome::heard_frame(BeatRecord& record) {
  // A pull between the two reads would count its frames in one and not the other: read again.
  for (int tries = 0;; ++tries) {
    record = beat_record();
    const int buffered = player.buffered_frames();
    if (produced_frames() == record.produced || tries == 3) return record.produced - buffered;
  }
}

std::int64_t FormMainMetronome::heard_frame() {
  BeatRecord record;
  return heard_frame(record);
}

BeatView FormMainMetronome::beat_view() {
  BeatView v;
  const std::int32_t p = current_pattern();
  v.beats = metronome::pattern_beats[p];
  v.accents = static_cast<std::uint32_t>(metronome::pattern_accents[p]);
  v.resting = !beat_running;
  if (v.resting) return v;
  BeatRecord r;
  const std::int64_t heard = heard_frame(r);
  const BeatOnset* now = nullptr;
  const BeatOnset* next = nullptr;
  for (int i = 0; i < r.count; ++i) {
    const BeatOnset& o = r.onsets[static_cast<std::size_t>(i)];
    if (o.frame < resume_frame) continue;
    if (o.frame <= heard) {
      now = &o;
    } else if (!next) {
      next = &o;
    }
  }
  if (now) {
    v.beats = now->beats;
    v.accents = static_cast<std::uint32_t>(now->accents);
    v.lit = now->beat;
    v.lit_for_us = (heard - now->frame) * 1000000 / sample_rate;
  }
  // Nothing pulled yet (the player starts, or has no device): look again a little later.
  if (r.produced == 0) {
    v.next_change_us = no_stream_retry_us;
    return v;
  }
  const std::int64_t next_frame = next ? next->frame : r.next_onset;
  v.next_change_us =
      (std::max<std::int64_t>(next_frame - heard, 1) * 1000000 + sample_rate - 1) / sample_rate;
  return v;
}

void FormMainMetronome::bind_beat_indicators(Container& container) {
  for (Control* control : container.controls) {
    if (auto* indicator = dynamic_cast<ControlBeatIndicator*>(control)) indicator->set_source(this);
    if (Container* inner = control->inner_container()) bind_beat_indicators(*inner);
  }
}

void FormMainMetronome::refresh_beat_indicators(Container& container) {
  for (Control* control : container.controls) {
    if (auto* indicator = dynamic_cast<ControlBeatIndicator*>(control)) indicator->refresh();
    if (Container* inner = control->inner_container()) refresh_beat_indicators(*inner);
  }
}

void FormMainMetronome::show_beat() {
  if (!beat_shown) return;
  refresh_beat_indicators(*this);
  tap_control.refresh_pulse();
}

void FormMainMetronome::show_skin_name() {
  std::u16string skin = metronome::settings::base_name(properties->skin_path());
  // While joined, how many others are in the session: "Daylight · Link 2".
  if (link_joined()) {
    skin += u" \u00B7 " + properties->translate(u"Link") + u" " +
            platform::utf8_to_utf16(std::to_string(link_sync->peers()));
  }
  if (current_song >= setlist_songs.size()) {
    song_name_frame.set_text(u"");
    skin_name_frame.set_text(skin);
    return;
  }
  const std::u16string& song = setlist_songs[current_song].name;
  // The song takes the skin name's place; a skin without a place of its own for it shows it
  // there.
  const bool own_place = song_name_frame.in_skin();
  song_name_frame.set_text(own_place ? song : u"");
  skin_name_frame.set_text(own_place ? u"" : song);
}

void FormMainMetronome::load_preset(int number) {
  const metronome::presets::Slot slot = metronome::presets::read_slot(number);
  if (!slot.preset) return;
  set_tempo(slot.preset->tempo);
  set_pattern(slot.preset->pattern);
  set_volume(slot.preset->volume);
  select_sound(slot.preset->sound);
  set_subdivision(slot.preset->subdivision);
  set_practice(slot.preset->practice);
}

void FormMainMetronome::save_preset(int number) {
  metronome::presets::save_slot(number, {current_tempo(), current_pattern(), player.volume(),
                                         sound_name, subdivision(), practice_settings()});
}

void FormMainMetronome::show_setlist_messages(const std::vector<std::u16string>& messages) {
  if (messages.empty()) return;
  // At most a screenful; the log and standard error have them all.
  constexpr std::size_t shown = 5;
  std::u16string text;
  for (std::size_t i = 0; i < messages.size() && i < shown; ++i) {
    if (!text.empty()) text += u"\n";
    text += messages[i];
  }
  if (messages.size() > shown) {
    const std::string more = std::to_string(messages.size() - shown);
    text += u"\n" + properties->translate(std::u16string(texts::kSetlistMore)) + u" " +
            std::u16string(more.begin(), more.end());
  }
  message_box(properties->translate(std::u16string(texts::kSetlist)), text);
}

void FormMainMetronome::choose_setlist(const std::u16string& path) {
  const metronome::LoadedSetlist loaded = metronome::load_setlist(path);
  show_setlist_messages(loaded.messages);
  if (!loaded.loaded) return;
  setlist_file = path;
  setlist_songs = loaded.setlist.songs;
  current_song = setlist_songs.size();
  if (setlist_songs.empty()) {
    show_skin_name();
  } else {
    choose_song(0);
  }
}

void FormMainMetronome::restore_setlist(const std::u16string& path, std::int32_t song) {
  if (path.empty()) return;
  const metronome::LoadedSetlist loaded = metronome::load_setlist(path);
  show_setlist_messages(loaded.messages);
  if (!loaded.loaded) return;
  setlist_file = path;
  setlist_songs = loaded.setlist.songs;
  current_song = setlist_songs.empty() ? 0
                                       : std::min(static_cast<std::size_t>(std::max(0, song)),
                                                  setlist_songs.size() - 1);
  show_skin_name();
}

void FormMainMetronome::close_setlist() {
  setlist_file.clear();
  setlist_songs.clear();
  current_song = 0;
  show_skin_name();
}

void FormMainMetronome::choose_song(std::size_t index) {
  if (index >= setlist_songs.size()) return;
  current_song = index;
  const metronome::setlist::Song& song = setlist_songs[index];
  set_tempo(song.tempo);
  set_pattern(song.pattern);
  // A song without a sound set or a subdivision keeps the ones in use.
  if (!song.sound.empty()) select_sound(song.sound);
  if (song.subdivision > 0) set_subdivision(song.subdivision);
  show_skin_name();
}

void FormMainMetronome::step_song(int step) {
  // At an end nothing happens: a tempo changed by hand since stays.
  const std::size_t next = metronome::setlist::step(current_song, setlist_songs.size(), step);
  if (next != current_song) choose_song(next);
}

void FormMainMetronome::on_instance_message(const std::u16string& text) {
  Form::on_instance_message(text);
  const std::u16string path = metronome::command_line_option(text, u"--setlist");
  if (!path.empty()) choose_setlist(path);
}

void FormMainMetronome::start_playing() {
  // Paused, the speaker still holds the beat it stopped in: that one is not shown again.
  if (!beat_running) resume_frame = heard_frame();
  beat_running = true;
  if (playing_since < 0) playing_since = platform::tick_count();
  if (practice_choice.restarts()) {
    // A new measure at once, what the device still holds dropped unheard.
    with_lock([this](Words words) {
      words.phase = 0;
      words.beat = 0;
      if (practice_choice.program()) practice.start(words, practice_choice);
      return 0;
    });
    player.play_fresh();
  } else {
    player.play();
  }
  stop_item.set_visible(true);
  play_item.set_visible(false);
  if (link_sync && !applying_link) link_sync->commit_playing(true);
  show_beat();
}

void FormMainMetronome::stop_playing() {
  if (playing_since >= 0) {
    played_ms += static_cast<std::uint32_t>(platform::tick_count() - playing_since);
    playing_since = -1;
  }
  beat_running = false;
  player.pause();
  stop_item.set_visible(false);
  play_item.set_visible(true);
  if (link_sync && !applying_link) link_sync->commit_playing(false);
  show_beat();
}

audio::PCMData FormMainMetronome::get_data(int frames) {
  if (metronome::LinkSync* link = link_pull.load(std::memory_order_acquire);
      link && link->joined()) {
    // The player's lock is this thread's already; the engine's comes after it.
    const std::int64_t buffered = player.buffered_frames();
    with_lock([&](Words words) {
      link->align(words, buffered, beat_click_length());
      return 0;
    });
  }
  return with_lock([&](Words words) {
    if (!practice.running()) return BeatEngine::get_data(frames);
    const std::int32_t before = words.tempo;
    audio::PCMData out = practice.get_data(
        *this, words, [this](int n) { return BeatEngine::get_data(n); }, frames);
    if (words.tempo != before && practice_tempo) practice_tempo->notify();
    return out;
  });
}

void FormMainMetronome::set_practice(const metronome::PracticeSettings& s) {
  practice_choice = metronome::limit_practice(s);
  with_lock([this](Words) {
    practice.stop(*this);
    return 0;
  });
  if (play_check.checked && practice_choice.restarts()) start_playing();
}

std::int64_t FormMainMetronome::practice_ms_sitting() {
  std::int64_t ms = played_ms;
  if (playing_since >= 0) ms += static_cast<std::uint32_t>(platform::tick_count() - playing_since);
  return ms;
}

namespace {
std::uint32_t today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return static_cast<std::uint32_t>((local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 +
                                    local.tm_mday);
}
}  // namespace

std::int64_t FormMainMetronome::practice_ms_today() {
  const std::int64_t before = practice_day.day == today() ? practice_day.seconds * 1000LL : 0;
  return before + practice_ms_sitting();
}

void FormMainMetronome::save_practice_time() {
  metronome::settings::PracticeDay d;
  d.day = today();
  d.seconds = static_cast<std::uint32_t>(std::min<std::int64_t>(
      practice_ms_today() / 1000, std::numeric_limits<std::uint32_t>::max()));
  metronome::settings::save_practice_day(d);
}

void FormMainMetronome::join_link(bool on) {
  if (on && !link_sync) {
    link_sync = std::make_unique<metronome::LinkSync>(
        static_cast<metronome::LinkSync::Owner&>(*this), os::current_application()->scheduler(),
        current_tempo());
    link_pull.store(link_sync.get(), std::memory_order_release);
  }
  if (link_sync) link_sync->join(on, play_check.checked);
  show_skin_name();
}

bool FormMainMetronome::link_joined() const {
  return link_sync && link_sync->joined();
}

void FormMainMetronome::link_tempo(std::int32_t tempo) {
  if (tempo == current_tempo()) return;
  applying_link = true;
  set_tempo(tempo);
  applying_link = false;
}

void FormMainMetronome::link_playing(bool on) {
  if (on == play_check.checked) return;
  applying_link = true;
  if (on) {
    start_playing();
  } else {
    stop_playing();
  }
  play_check.set_checked(on);
  applying_link = false;
}

void FormMainMetronome::link_peers(std::size_t) {
  show_skin_name();
}

void FormMainMetronome::show_about() {
  // A skin of its own, in the language in use; the metronome plays on meanwhile.
  Properties about_properties;
  about_properties.load_skin(about_skin, properties->language_path(), current_screen());
  if (!about_properties.has_skin()) {
    // Gone or damaged: no About, and the metronome goes on (the log names the file).
    os::get_log() << u"Error: the about dialog's skin [" << os::expand_path(about_skin)
                  << u"] is not usable\n";
    return;
  }
  {
    dialogs::FormAbout about(this, about_properties, u"About", u"Metronome v 1.0");
    about.do_modal();
  }
}

void FormMainMetronome::show_practice() {
  // On the application skin, in its look; the metronome plays on meanwhile.
  metronome::PracticeSettings chosen;
  bool accepted = false;
  {
    FormPractice dialog(this, *properties, practice_choice, practice_ms_sitting(),
                        practice_ms_today());
    dialog.do_modal();
    chosen = dialog.chosen;
    accepted = dialog.accepted;
  }
  if (accepted) set_practice(chosen);
}

int FormMainMetronome::on_click(Control* sender, int) {
  if (sender != &play_check) return 0;
  // The check box has toggled itself already.
  if (play_check.checked) {
    start_playing();
  } else {
    stop_playing();
  }
  return 0;
}

int FormMainMetronome::on_command(const std::u16string& command) {
  if (command == u"Exit") {
    close();
  } else if (command == u"Play") {
    start_playing();
    play_check.set_checked(true);
  } else if (command == u"Stop") {
    stop_playing();
    play_check.set_checked(false);
  } else if (command == u"#ScreenResolution#") {
    properties->load_skin(properties->skin_path(), properties->language_path(), current_screen());
    show_skin_name();
  } else if (command.compare(0, 5, u"Skin_") == 0) {
    select_skin(*properties, command.substr(5));
  } else if (command.compare(0, 9, u"Language_") == 0) {
    select_language(*properties, command.substr(9));
  } else if (command.starts_with(kSoundCommand)) {
    select_sound(command.substr(std::u16string_view(kSoundCommand).size()));
  } else if (command.starts_with(kSubdivisionCommand)) {
    const std::u16string n = command.substr(std::u16string_view(kSubdivisionCommand).size());
    if (n.size() == 1 && n[0] >= u'1' && n[0] <= u'4') set_subdivision(n[0] - u'0');
  } else if (command == u"Practice") {
    show_practice();
  } else if (command == u"About") {
    show_about();
  } else if (command.compare(0, 11, u"PresetLoad_") == 0 && command.size() == 12) {
    load_preset(command[11] - u'0');
  } else if (command.compare(0, 11, u"PresetSave_") == 0 && command.size() == 12) {
    save_preset(command[11] - u'0');
  } else if (command == u"SongNext") {
    step_song(+1);
  } else if (command == u"SongPrevious") {
    step_song(-1);
  } else if (command.compare(0, 5, u"Song_") == 0) {
    std::int64_t index = -1;
    if (metronome::settings::whole_number_from_text(std::u16string_view(command).substr(5),
                                                    index) &&
        index >= 0)
      choose_song(static_cast<std::size_t>(index));
  } else if (command == u"SetlistNone") {
    close_setlist();
  } else if (command.compare(0, 8, u"Setlist_") == 0) {
    choose_setlist(command.substr(8));
  } else if (command == u"Link") {
    join_link(!link_joined());
  }
  return 0;
}

int FormMainMetronome::on_value_changed(Control* sender) {
  if (sender == &volume_panel.position_bar) set_volume(volume_panel.position_bar.value);
  return 0;
}

int FormMainMetronome::on_selection_changed(Control* sender) {
  if (sender == &tempo_name_combo) {
    if (!updating) set_tempo(tempo_thresholds[static_cast<std::size_t>(tempo_name_combo.index)]);
  } else if (sender == &tempo_combo) {
    set_tempo(min_tempo + tempo_combo.index);
  } else if (sender == &measure_combo) {
    set_pattern(measure_combo.index);
  }
  return 0;
}

int FormMainMetronome::on_fill_menu(MenuEntry& entry) {
  if (entry.name != u"Menu") return 0;
  add_skin_menu(*properties, entry);
  add_language_menu(*properties, entry);
  add_sound_menu(*properties, entry, metronome::list_sound_sets(), sound_name);
  add_subdivision_menu(*properties, entry, subdivision());
  add_presets_menu(entry);
  add_setlist_menu(entry);
  MenuEntry link;
  link.name = u"Link";
  link.text = properties->translate(u"Link");
  link.checked = link_joined();
  entry.children.add(link);
  MenuEntry practice_entry;
  practice_entry.name = u"Practice";
  practice_entry.text = properties->translate(u"Practice");
  entry.children.add(practice_entry);
  MenuEntry about;
  about.name = u"About";
  about.text = properties->translate(u"About");
  about.separator_after = true;
  entry.children.add(about);
  MenuEntry exit;
  exit.name = u"Exit";
  exit.text = properties->translate(u"Exit");
  entry.children.add(exit);
  return 0;
}

void FormMainMetronome::add_presets_menu(MenuEntry& entry) {
  const auto slots = metronome::presets::read_slots();
  const std::u16string empty = properties->translate(std::u16string(texts::kPresetEmpty));
  MenuEntry presets;
  presets.name = u"MenuPresets";
  presets.text = properties->translate(std::u16string(texts::kPresets));
  MenuEntry save;
  save.name = u"MenuPresetSave";
  save.text = properties->translate(std::u16string(texts::kPresetSave));
  for (int n = 1; n <= metronome::presets::slot_count; ++n) {
    const auto& preset = slots[static_cast<std::size_t>(n - 1)].preset;
    const std::u16string digit(1, static_cast<char16_t>(u'0' + n));
    MenuEntry load;
    load.name = u"PresetLoad_" + digit;
    load.text = metronome::presets::slot_label(n, preset, empty);
    load.enabled = preset.has_value();
    load.separator_after = n == metronome::presets::slot_count;
    presets.children.add(load);
    MenuEntry to;
    to.name = u"PresetSave_" + digit;
    to.text = load.text;
    save.children.add(to);
  }
  presets.children.add(save);
  entry.children.add(presets);
}

void FormMainMetronome::add_setlist_menu(MenuEntry& entry) {
  MenuEntry menu;
  menu.name = u"MenuSetlist";
  menu.text = properties->translate(std::u16string(texts::kSetlist));
  if (!setlist_songs.empty()) {
    MenuEntry next;
    next.name = u"SongNext";
    next.text = properties->translate(std::u16string(texts::kSongNext));
    next.enabled = current_song + 1 < setlist_songs.size();
    menu.children.add(next);
    MenuEntry previous;
    previous.name = u"SongPrevious";
    previous.text = properties->translate(std::u16string(texts::kSongPrevious));
    previous.enabled = current_song > 0;
    previous.separator_after = true;
    menu.children.add(previous);
    // A long list shows the songs around the current one; Next and Previous reach the rest.
    constexpr std::size_t listed = 15;
    const std::size_t count = setlist_songs.size();
    std::size_t first = current_song > listed / 2 ? current_song - listed / 2 : 0;
    if (count > listed) first = std::min(first, count - listed);
    const std::size_t end = std::min(count, first + listed);
    for (std::size_t i = first; i < end; ++i) {
      MenuEntry song;
      const std::string index = std::to_string(i);
      song.name = u"Song_" + std::u16string(index.begin(), index.end());
      const std::string number = std::to_string(i + 1);
      song.text = std::u16string(number.begin(), number.end()) + u". " + setlist_songs[i].name;
      song.checked = i == current_song;
      song.separator_after = i + 1 == end;
      menu.children.add(song);
    }
  }
  // The setlists found, the one in use (wherever it lies) among them, and none.
  std::vector<std::u16string> files = metronome::list_setlists();
  if (!setlist_file.empty() && std::find(files.begin(), files.end(), setlist_file) == files.end())
    files.insert(files.begin(), setlist_file);
  for (const std::u16string& path : files) {
    MenuEntry file;
    file.name = u"Setlist_" + path;
    file.text = metronome::settings::base_name(path);
    file.checked = path == setlist_file;
    menu.children.add(file);
  }
  MenuEntry none;
  none.name = u"SetlistNone";
  none.text = properties->translate(std::u16string(texts::kSetlistNone));
  none.checked = setlist_file.empty();
  menu.children.add(none);
  entry.children.add(menu);
}

void FormMainMetronome::reload() {
  Form::reload();
  show_skin_name();
  // The pad was made anew with its own text.
  pad_text.reset();
  show_tap_count();
  if (beat_shown) {
    bind_beat_indicators(*this);
    tap_control.refresh_pulse();
  }
}

bool FormMainMetronome::key_down(int key_code) {
  // Control with a digit loads a preset; the digits alone keep tapping.
  if (key_code > kKey0 && key_code < kKey0 + 10 && is_key_down(kKeyControl)) {
    load_preset(key_code - kKey0);
    return true;
  }
  if ((key_code == kKeyPageDown || key_code == kKeyPageUp) && !setlist_songs.empty()) {
    step_song(key_code == kKeyPageDown ? +1 : -1);
    return true;
  }
  // The desktop's habits, on keys the device leaves unused.
  if (key_code == kKeySpace) {
    on_command(playing() ? u"Stop" : u"Play");
    return true;
  }
  if (key_code == kKeyPlus || key_code == kKeyMinus) {
    set_tempo(current_tempo() + (key_code == kKeyPlus ? 1 : -1));
    return true;
  }
  if (key_code == kKeyA + ('T' - 'A')) {
    tap();
    return true;
  }
  if (key_code == kKeyEnter || (key_code >= kKey0 && key_code < kKey0 + 10)) tap();
  return Form::key_down(key_code);
}

bool FormMainMetronome::key_up(int key_code) {
  return Form::key_up(key_code);
}

void FormMainMetronome::timer(std::uint64_t id) {
  Form::timer(id);
  if (id == window_timer && play_check.checked) platform::shell::reset_idle_timer();
}
