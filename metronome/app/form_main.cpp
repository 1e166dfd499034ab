/*
 * Turns clicks, selector moves, menu commands and keys into changes of the beat engine's state,
 * and keeps the controls in step with it. Tempo, pattern and position in the measure are touched
 * under with_lock, because get_data runs on the player's thread. A setter writes the engine's
 * value and moves the selectors, whose notifications lead back into the setters, so the flags
 * `updating` and `applying_link` keep a change from being overwritten by a selector or sent back
 * to the network session. Play and stop also keep the practice clock and the two soft keys in
 * agreement.
 */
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
  // An empty or default name leaves the two clicks just loaded in place and saves listing the
  // sets.
  if (!sound.sound.empty() && sound.sound != metronome::default_sound_set) {
    // Before the engine plays, so the first click is the set's already.
    const std::vector<metronome::SoundSet> sets = list_sound_sets_logged();
    const metronome::SoundSet& chosen = metronome::find_sound_set(sets, sound.sound);
    // An unknown name yields the default set, whose name sound_name already holds, so nothing is
    // replaced then.
    if (chosen.name != sound_name) set_clicks(chosen.accent, chosen.normal, chosen.subdivision);
    sound_name = chosen.name;
  }
  set_subdivision(sound.subdivision);
  // The count-in click is made from the normal click, so this has to follow the choice of the
  // sound set.
  set_count_in_click(metronome::count_in_click(normal_click));
  with_lock([](Words words) {
    words.tempo = 40;
    words.pattern = 0;
    words.phase = 0;
    words.beat = 0;
    return 0;
  });
  // The limits must be set before the tempo selector is filled, since an item's position there is
  // its tempo less min_tempo.
  min_tempo = metronome::min_tempo;
  max_tempo = metronome::max_tempo;

  // The selectors' first notifications set the tempo and the pattern: 30 and 7 from here on.
  tempo_name_combo.set_cyclic(false);
  // Names and thresholds are filled in parallel: on_selection_changed uses the position of a name
  // as the index of its threshold.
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
  // The tempo is read under the engine's lock but applied after it is released, because set_tempo
  // takes that lock itself. A value of 0 or less is ignored, as is a tempo the selector already
  // shows.
  practice_tempo = std::make_unique<CActiveNotice>(os::current_application()->scheduler(), [this] {
    const std::int32_t t = with_lock([this](Words) { return practice.tempo(); });
    if (t > 0 && t != tempo_combo.index + min_tempo) set_tempo(t);
  });
  // The engine feeds the level meter and the meter feeds the player, so a pull by the player
  // travels back along this chain.
  BeatEngine::attach(&level_meter);
  level_meter.attach(&player);
  // Playing, but the chain pulls from begin_playing() on: a block pulled now would hold the
  // first beat at the selectors' tempo, not the stored one.
  play_item.set_visible(false);
  // playing() reads this check box, so begin_playing() would return without starting the player if
  // it were not checked.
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

// Asks the engine rather than the selector, which follows a tempo moved by the practice trainer
// only when its notice runs.
std::int32_t FormMainMetronome::current_tempo() {
  return with_lock([](Words words) { return words.tempo; });
}

std::int32_t FormMainMetronome::current_pattern() {
  return with_lock([](Words words) { return words.pattern; });
}

// Clamps first, so that engine, selectors and session get the same value: with limits of 30 and
// 240, a request for 300 becomes 240 everywhere.
void FormMainMetronome::set_tempo(std::int32_t t) {
  t = std::clamp(t, min_tempo, max_tempo);
  // Picking a tempo name normally sets that name's threshold. While this flag is set
  // on_selection_changed ignores the name selector, which would otherwise replace t by the
  // threshold.
  updating = true;
  with_lock([t](Words words) {
    words.tempo = t;
    return 0;
  });
  // With a lower limit of 30, tempo 120 is item 90.
  tempo_combo.set_index(t - min_tempo);
  tempo_name_combo.set_index(metronome::tempo_name_index(t));
  updating = false;
  // link_sync is null until the first join. A tempo that came from the session is not committed,
  // or it would be echoed back to its source.
  if (link_sync && !applying_link) link_sync->commit_tempo(t);
  show_beat();
}

// The selector does the wrapping, so its index is read back and stored instead of p: with eight
// patterns, 8 becomes 0 in the engine too.
void FormMainMetronome::set_pattern(std::int32_t p) {
  measure_combo.set_index(p);
  const std::int32_t index = measure_combo.index;
  with_lock([index](Words words) {
    words.pattern = index;
    return 0;
  });
  show_beat();
}

// Logs the sets that cannot be used but leaves them in the returned list; a caller has to allow
// for them.
std::vector<metronome::SoundSet> FormMainMetronome::list_sound_sets_logged() {
  std::vector<metronome::SoundSet> sets = metronome::list_sound_sets();
  for (const metronome::SoundSet& set : sets)
    if (!set.usable())
      os::get_log() << u"Sound set " << set.name << u" not offered: " << set.detail << u"\n";
  return sets;
}

void FormMainMetronome::select_sound(const std::u16string& name) {
  // This list must outlive `chosen`, which may refer into it.
  const std::vector<metronome::SoundSet> sets = list_sound_sets_logged();
  const metronome::SoundSet& chosen = metronome::find_sound_set(sets, name);
  // Compares the name that was found, not the one asked for: an unknown name while the default set
  // is in use changes nothing.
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
  // Practice time counts from here, not from the form's construction.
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

void FormMainMetronome::show_skin_name() {
  // While joined, how many others are in the session: "Daylight · Link 2".
  std::u16string link;
  if (link_joined()) {
    link = u" \u00B7 " + properties->translate(u"Link") + u" " +
           platform::utf8_to_utf16(std::to_string(link_sync->peers()));
  }
  // Without a setlist both sides are 0, so this branch also covers the empty list.
  if (current_song >= setlist_songs.size()) {
    song_name_frame.set_text(u"");
    skin_name_frame.set_text(metronome::settings::base_name(properties->skin_path()) + link);
    return;
  }
  const std::u16string& song = setlist_songs[current_song].name;
  // The song takes the skin name's place; a skin without a place of its own for it shows it
  // there. The session's peers stay in view either way.
  const bool own_place = song_name_frame.in_skin();
  song_name_frame.set_text(own_place ? song : u"");
  // With a place of its own for the song, the skin name's frame keeps just the session text, and
  // is empty when not joined.
  skin_name_frame.set_text(own_place ? link : song + link);
}

void FormMainMetronome::start_playing() {
  // Paused, the speaker still holds the beat it stopped in: that one is not shown again.
  if (!beat_running) resume_frame = heard_frame();
  beat_running = true;
  // A start while already playing keeps the earlier time, so the stretch in progress is not lost
  // from the practice total.
  if (playing_since < 0) playing_since = platform::tick_count();
  if (practice_choice.restarts()) {
    // A new measure at once, what the device still holds dropped unheard.
    with_lock([this](Words words) {
      words.phase = 0;
      words.beat = 0;
      if (practice_choice.program()) practice.start(words, practice_choice);
      return 0;
    });
    // The measure is set back before this call, so the blocks pulled afterwards begin with its
    // first beat.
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
  // A second stop finds -1 here and adds nothing to the total.
  if (playing_since >= 0) {
    // The cast takes the difference modulo 2^32, so a 32-bit tick count that wrapped in between
    // still gives the right length: from 4294967000 to 500 is 796 ms.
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

void FormMainMetronome::show_about() {
  // A skin of its own, in the language in use; the metronome plays on meanwhile.
  Properties about_properties;
  // The dialog gets its own Properties object, so loading this skin leaves the main form's skin as
  // it is.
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
    // The choices are copied out because the dialog is gone at the end of this block; set_practice
    // runs only after that, and only if they were accepted.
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

// Takes the commands of the menu and of the space key. Exact names are compared in full; the
// others carry their argument after a prefix. A command that matches nothing is ignored, and the
// result is 0 either way.
int FormMainMetronome::on_command(const std::u16string& command) {
  if (command == u"Exit") {
    close();
  } else if (command == u"Play") {
    start_playing();
    // Unlike a click on the check box, a command does not toggle it, so it is brought into line
    // here; playing() depends on it.
    play_check.set_checked(true);
  } else if (command == u"Stop") {
    stop_playing();
    play_check.set_checked(false);
  } else if (command == u"#ScreenResolution#") {
    // Loads the same skin and language again, this time for the screen size as it is now.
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
    // Exactly one digit from 1 to 4 is accepted: "3" sets three, while "5" and "12" change
    // nothing.
    if (n.size() == 1 && n[0] >= u'1' && n[0] <= u'4') set_subdivision(n[0] - u'0');
  } else if (command == u"Practice") {
    show_practice();
  } else if (command == u"About") {
    show_about();
  } else if (command.compare(0, 11, u"PresetLoad_") == 0 && command.size() == 12) {
    // The prefix has 11 characters, so "PresetLoad_3" has 12 and its last one gives slot 3.
    load_preset(command[11] - u'0');
  } else if (command.compare(0, 11, u"PresetSave_") == 0 && command.size() == 12) {
    save_preset(command[11] - u'0');
  } else if (command == u"SongNext") {
    step_song(+1);
  } else if (command == u"SongPrevious") {
    step_song(-1);
  } else if (command.compare(0, 5, u"Song_") == 0) {
    // Text that is not a whole number, or a negative one, is dropped here; an index past the end
    // of the setlist is left to choose_song, which ignores it.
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
    // Choosing a name jumps to its threshold, but not while set_tempo is itself moving the
    // selector.
    if (!updating) set_tempo(tempo_thresholds[static_cast<std::size_t>(tempo_name_combo.index)]);
  } else if (sender == &tempo_combo) {
    // A notification raised from within set_tempo asks for the same tempo again: item 90 is 30 +
    // 90 = 120, the value being set.
    set_tempo(min_tempo + tempo_combo.index);
  } else if (sender == &measure_combo) {
    set_pattern(measure_combo.index);
  }
  return 0;
}

// Builds the menu's entries from the state at this moment, so check marks and translations are
// current each time the soft key is assembled. The order of the calls is the order in the menu.
int FormMainMetronome::on_fill_menu(MenuEntry& entry) {
  if (entry.name != u"Menu") return 0;
  add_skin_menu(*properties, entry);
  add_language_menu(*properties, entry);
  // Uses the plain listing, because the logging one would write its lines again at every filling
  // of the menu.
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

void FormMainMetronome::reload() {
  // The base class reloads first; the steps below write into the controls as they are after that.
  Form::reload();
  show_skin_name();
  // The pad was made anew with its own text.
  pad_text.reset();
  show_tap_count();
  // During construction the indicators are left alone; the constructor binds them itself at its
  // end.
  if (beat_shown) {
    bind_beat_indicators(*this);
    tap_control.refresh_pulse();
  }
}

// The first match wins, so the control-key test has to come before the one that treats digits as
// taps. Most shortcuts return true at once; whatever is left goes to the base form.
bool FormMainMetronome::key_down(int key_code) {
  // Control with a digit loads a preset; the digits alone keep tapping.
  if (key_code > kKey0 && key_code < kKey0 + 10 && is_key_down(kKeyControl)) {
    // Control with 3 loads slot 3. Control with 0 fails the strict comparison above and ends up as
    // a tap.
    load_preset(key_code - kKey0);
    return true;
  }
  if ((key_code == kKeyPageDown || key_code == kKeyPageUp) && !setlist_songs.empty()) {
    // Without a setlist the page keys are not taken here and reach the base form.
    step_song(key_code == kKeyPageDown ? +1 : -1);
    return true;
  }
  // The desktop's habits, on keys the device leaves unused.
  if (key_code == kKeySpace) {
    // Going through on_command moves the check box as well, which calling start_playing or
    // stop_playing directly would not.
    on_command(playing() ? u"Stop" : u"Play");
    return true;
  }
  if (key_code == kKeyPlus || key_code == kKeyMinus) {
    // Steps from the engine's tempo, and set_tempo clamps the result, so a step past either limit
    // leaves the tempo there.
    set_tempo(current_tempo() + (key_code == kKeyPlus ? 1 : -1));
    return true;
  }
  if (key_code == kKeyA + ('T' - 'A')) {
    tap();
    return true;
  }
  // These keys tap and are still handed on to the base form, unlike T, which ends here.
  if (key_code == kKeyEnter || (key_code >= kKey0 && key_code < kKey0 + 10)) tap();
  return Form::key_down(key_code);
}

bool FormMainMetronome::key_up(int key_code) {
  return Form::key_up(key_code);
}

void FormMainMetronome::timer(std::uint64_t id) {
  Form::timer(id);
  // The window timer fires every 10 seconds. Resetting the idle timer while the box is checked
  // keeps the system from treating a playing metronome as unused; when stopped, the device may go
  // idle as usual.
  if (id == window_timer && play_check.checked) platform::shell::reset_idle_timer();
}
