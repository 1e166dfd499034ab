// The metronome's main window: the skin form "FormMain" with every control the user sees. It is
// the beat engine itself (the audio chain's source), owns the rest of the chain (level meter and
// PCM player) and turns the user's actions into tempo, pattern, volume and play/stop changes.
//
// Construction loads the two clicks (and the stored sound set, if another), links the chain and
// shows it playing; the selectors' first notifications leave tempo 30 and pattern 7 until
// start-up applies the stored settings, and only then does begin_playing() let the player pull,
// so the first beat is at the stored tempo and pattern. The state (tempo, pattern, volume, sound,
// subdivision, playing, tap series) outlives every reload of the skin or the language. Main
// thread only, except get_data (the player's thread, see beat_engine.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/level_meter.h"
#include "audio/player_pcm.h"
#include "controls/control_button.h"
#include "controls/control_frame.h"
#include "foundation/liba/timer.h"
#include "menus/menu_main.h"
#include "metronome/app/link_sync.h"
#include "metronome/controls/cyclic_combo.h"
#include "metronome/controls/panel_position.h"
#include "metronome/engine/beat_engine.h"
#include "metronome/engine/practice.h"
#include "metronome/engine/settings.h"
#include "metronome/engine/sound_sets.h"
#include "metronome/engine/tap_tempo.h"
#include "skin/control.h"
#include "skin/form.h"

class FormMainMetronome : public zazaviz::Form,
                          public BeatEngine,
                          public liba::Timer::Listener,
                          private metronome::LinkSync::Owner {
 public:
  // The tap pad: a stylus press on it is a tap. Each tap (pad or key) shows its "Pressed"
  // picture for a moment.
  class EasyTapControl : public zazaviz::Control {
   public:
    EasyTapControl(FormMainMetronome& owner, const std::u16string& name);
    void on_pointer_down(zazaviz::Point point, int double_tap) override;
    void on_pointer_up(zazaviz::Point point, int double_tap) override;
    void paint(zazaviz::Canvas& canvas, zazaviz::Point dirty_position,
               zazaviz::Size dirty_size) override;
    void reload_properties() override;
    void on_timer() override;
    // The pressed look for pressed_seconds; the timer then runs on until the series would
    // start anew, when the pad's count goes.
    void show_tap();

    static constexpr double pressed_seconds = 0.1;
    FormMainMetronome* owner;
    zazaviz::Picture pressed_picture;
    bool pressed_look = false;
  };

  // `sound`: the stored sound set and subdivision, in effect from the first click (the default
  // set, loaded as always, when the name is empty or unknown).
  explicit FormMainMetronome(zazaviz::Properties& properties,
                             const metronome::settings::SoundSettings& sound = {});

  // Listener.
  int on_click(zazaviz::Control* sender, int value) override;
  int on_command(const std::u16string& command) override;
  int on_value_changed(zazaviz::Control* sender) override;
  int on_selection_changed(zazaviz::Control* sender) override;
  int on_fill_menu(zazaviz::MenuEntry& entry) override;

  // Form.
  ~FormMainMetronome() override;
  void reload() override;
  bool key_down(int key_code) override;
  bool key_up(int key_code) override;
  void timer(std::uint64_t id) override;

  // BeatEngine: while the network session is joined, each block starts where the session's
  // timeline is when it will be heard; otherwise the engine's own get_data as it is.
  audio::PCMData get_data(int frames) override;

  // liba::Timer::Listener: no timer of the scheduler is ever attached to the form.
  void on_timer(liba::Timer& timer) override;

  // Limited to 30..240; the selectors follow.
  void set_tempo(std::int32_t t);
  // Wrapped into 0..7 by the measure selector.
  void set_pattern(std::int32_t p);
  // Limited to 0.0..1.0 by the player and the volume bar.
  void set_volume(double v);

  // The player's first play(), once the stored tempo and pattern are in the engine (nothing
  // when the user stopped it in between).
  void begin_playing();
  // The sound set of that name from the next click on; an unknown name, or a set not offered,
  // gives the default set. Sets not offered are logged with their reason.
  void select_sound(const std::u16string& name);
  const std::u16string& current_sound() const { return sound_name; }

  std::int32_t current_tempo();
  std::int32_t current_pattern();
  audio::PlayerPCM& pcm_player() { return player; }
  bool playing() const { return play_check.checked; }
  // The controls, for tests.
  CyclicCombo& tempo_names() { return tempo_name_combo; }
  CyclicCombo& tempos() { return tempo_combo; }
  CyclicCombo& measures() { return measure_combo; }
  PanelPosition& volume() { return volume_panel; }
  zazaviz::ControlCheckBox& play_stop() { return play_check; }
  zazaviz::ControlFrame& skin_name() { return skin_name_frame; }
  zazaviz::MenuMainButton& play_soft_key() { return play_item; }
  zazaviz::MenuMainButton& stop_soft_key() { return stop_item; }
  zazaviz::MenuMainButton& menu_soft_key() { return menu_item; }

  // The network tempo session: joined or left at once; the first join starts the session.
  void join_link(bool on);
  bool link_joined() const;

  // The practice tools. set_practice applies them at once: while playing, a program starts anew
  // on a new measure.
  const metronome::PracticeSettings& practice_settings() const { return practice_choice; }
  void set_practice(const metronome::PracticeSettings& s);
  // Time played in this run, and today (what earlier runs of the day stored, plus this run).
  std::int64_t practice_ms_sitting();
  std::int64_t practice_ms_today();
  // Ends the time count of this run and stores the day's total (at exit).
  void save_practice_time();

  // One tap (pad, action key, digit keys).
  void tap();
  const metronome::TapTempo& tap_series() const { return tap_tempo; }

  // The about dialog's skin, relative to the program.
  static constexpr char16_t about_skin[] = u"%app_path%/skins/dialogs/dialogs.skin";
  static constexpr double window_timer_seconds = 10.0;

 private:
  void show_skin_name();
  // Until the tempo follows the taps, the pad ("frmTapPad") shows how many there are ("3 / 5").
  void show_tap_count();
  void end_tap_count();
  void start_playing();
  void stop_playing();
  void show_about();
  // The practice dialog; its OK applies the choices.
  void show_practice();
  // The sound sets, the ones not offered written to the log with their reason.
  std::vector<metronome::SoundSet> list_sound_sets_logged();
  // LinkSync::Owner: the session's news, applied without sending it back.
  void link_tempo(std::int32_t tempo) override;
  void link_playing(bool playing) override;
  void link_peers(std::size_t peers) override;

  metronome::TapTempo tap_tempo;  // last_tap and tap_intervals
  zazaviz::ControlFrame skin_name_frame;
  zazaviz::MenuMainButton play_item;
  zazaviz::MenuMainButton stop_item;
  std::vector<std::int32_t> tempo_thresholds;
  CyclicCombo tempo_name_combo;
  CyclicCombo tempo_combo;
  bool updating = false;
  CyclicCombo measure_combo;
  PanelPosition volume_panel;
  zazaviz::ControlCheckBox play_check;
  EasyTapControl tap_control;
  zazaviz::MenuMainSubMenu menu_item;
  zazaviz::ControlMenuMain main_menu;
  audio::LevelMeter level_meter;
  audio::PlayerPCM player;
  metronome::PlayerTapTarget tap_target;
  std::int32_t min_tempo = 30;
  std::int32_t max_tempo = 240;
  std::uint64_t window_timer = 0;
  std::int32_t tap_count = 0;              // shown on the pad; 0: the pad's own text
  std::optional<std::u16string> pad_text;  // the pad's own text while the count shows
  std::u16string sound_name{metronome::default_sound_set};
  metronome::PracticeSettings practice_choice;
  metronome::PracticeStream practice;              // under the engine's lock
  std::unique_ptr<CActiveNotice> practice_tempo;   // the trainer moved the tempo: show it
  std::int64_t played_ms = 0;                      // this run, up to the last stop
  std::int64_t playing_since = -1;                 // tick count of the last start; -1: stopped
  metronome::settings::PracticeDay practice_day;   // what earlier runs stored
  std::unique_ptr<metronome::LinkSync> link_sync;  // made at the first join
  std::atomic<metronome::LinkSync*> link_pull{nullptr};  // the same, for the player's thread
  bool applying_link = false;                            // a change that came from the session
};
