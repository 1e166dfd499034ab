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
#include "controls/control_beat_indicator.h"
#include "controls/control_button.h"
#include "controls/control_frame.h"
#include "foundation/liba/timer.h"
#include "menus/menu_main.h"
#include "metronome/app/link_sync.h"
#include "metronome/controls/cyclic_combo.h"
#include "metronome/controls/panel_position.h"
#include "metronome/engine/beat_engine.h"
#include "metronome/engine/practice.h"
#include "metronome/engine/setlist.h"
#include "metronome/engine/settings.h"
#include "metronome/engine/sound_sets.h"
#include "metronome/engine/tap_tempo.h"
#include "skin/control.h"
#include "skin/form.h"

class FormMainMetronome : public zazaviz::Form,
                          public BeatEngine,
                          public liba::Timer::Listener,
                          public zazaviz::BeatSource,
                          private metronome::LinkSync::Owner {
 public:
  // The tap pad: a stylus press on it is a tap. Each tap (pad or key) shows its "Pressed"
  // picture for a moment. It pulses for "PulseMs" (default 120) from the moment each beat is
  // heard: the skin's "PulseAccent" picture on accented beats, "Pulse" on the others, drawn over
  // what lies under the pad.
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
    // Reads the heard beat again: starts or ends the pulse and sets the timer for the next one.
    void refresh_pulse();

    static constexpr double pressed_seconds = 0.1;
    FormMainMetronome* owner;
    zazaviz::Picture pressed_picture;
    bool pressed_look = false;
    std::int64_t pressed_until_us = 0;  // platform clock
    std::int64_t count_until_us = -1;   // the tap count goes then; -1: no count shown
    zazaviz::Picture pulse;
    zazaviz::Picture pulse_accent;
    std::int64_t pulse_us = 120000;
    std::int64_t pulse_wake_us = -1;  // from the last refresh_pulse, relative; -1: none
    bool pulsing = false;
    bool pulsing_accent = false;

   private:
    void read_looks();
    // One timer for all three: the soonest of what is due.
    void schedule();
  };

  // The song's name: a frame of the skin when the skin lists "frmSong", else nothing at all (no
  // size), so skins made before it still load.
  class SongFrame : public zazaviz::ControlFrame {
   public:
    explicit SongFrame(zazaviz::Container& form);
    void reload_properties() override;
    // Whether the skin in use lists it.
    bool in_skin() const { return mode == zazaviz::kModeSkin; }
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

  // Presets: slots 1..9 (metronome/engine/presets.h). Loading applies tempo, pattern, volume,
  // sound set and subdivision as their controls and menus do; an empty or damaged slot changes
  // nothing.
  void load_preset(int number);
  void save_preset(int number);

  // Setlists (docs/setlists.md). Choosing one reads it and applies its first song. Restoring (at
  // start) keeps the tempo and pattern in effect and only makes `song` (limited to the list) the
  // current one. Either shows bad lines or a refused file once in a message box.
  void choose_setlist(const std::u16string& path);
  void restore_setlist(const std::u16string& path, std::int32_t song);
  void close_setlist();
  // Applies a song of the setlist and makes it the current one; an index outside it does nothing.
  void choose_song(std::size_t index);
  // Next (+1) or previous (-1); at the ends nothing changes.
  void step_song(int step);
  const std::u16string& setlist_path() const { return setlist_file; }
  const std::vector<metronome::setlist::Song>& songs() const { return setlist_songs; }
  std::size_t song_index() const { return current_song; }
  SongFrame& song_name() { return song_name_frame; }

  // Another copy's command line: "--setlist=FILE" chooses that setlist.
  void on_instance_message(const std::u16string& text) override;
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

  // One tap (pad, action key, digit keys, T).
  void tap();

  // BeatSource: the beat heard now, from the engine's record of recent beats and the frame at
  // the speaker (produced frames less the player's buffered ones).
  zazaviz::BeatView beat_view() override;
  // The stream frame at the speaker now.
  std::int64_t heard_frame();
  EasyTapControl& tap_pad() { return tap_control; }
  static constexpr std::int64_t no_stream_retry_us = 50000;
  const metronome::TapTempo& tap_series() const { return tap_tempo; }

  // The about dialog's skin, relative to the program.
  static constexpr char16_t about_skin[] = u"%app_path%/skins/dialogs/dialogs.skin";
  static constexpr double window_timer_seconds = 10.0;

 private:
  void show_skin_name();
  // The bad lines or the refusal of a setlist, once in a message box.
  void show_setlist_messages(const std::vector<std::u16string>& messages);
  void add_presets_menu(zazaviz::MenuEntry& entry);
  void add_setlist_menu(zazaviz::MenuEntry& entry);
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
  // Every beat indicator of the form (panels' too) reads this form; after a reload they are new.
  void bind_beat_indicators(zazaviz::Container& container);
  // The indicators and the pad read the beat again (tempo, pattern, tap, play/stop changed).
  void show_beat();
  void refresh_beat_indicators(zazaviz::Container& container);
  std::int64_t heard_frame(BeatRecord& record);

  metronome::TapTempo tap_tempo;  // last_tap and tap_intervals
  zazaviz::ControlFrame skin_name_frame;
  SongFrame song_name_frame;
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
  std::u16string setlist_file;  // empty: no setlist
  std::vector<metronome::setlist::Song> setlist_songs;
  std::size_t current_song = 0;
  metronome::PracticeSettings practice_choice;
  metronome::PracticeStream practice;              // under the engine's lock
  std::unique_ptr<CActiveNotice> practice_tempo;   // the trainer moved the tempo: show it
  std::int64_t played_ms = 0;                      // this run, up to the last stop
  std::int64_t playing_since = -1;                 // tick count of the last start; -1: stopped
  metronome::settings::PracticeDay practice_day;   // what earlier runs stored
  std::unique_ptr<metronome::LinkSync> link_sync;  // made at the first join
  std::atomic<metronome::LinkSync*> link_pull{nullptr};  // the same, for the player's thread
  bool applying_link = false;                            // a change that came from the session
  bool beat_shown = false;        // construction is over: the controls that show it exist
  bool beat_running = true;       // started (construction starts playing)
  std::int64_t resume_frame = 0;  // beats heard before this frame are from before the last start
};
