// Tap tempo: the user taps along, the average of the last intervals between taps becomes the
// tempo, and every tap nudges the running click stream towards the moment of the tap, so that
// the metronome falls in with the user's beat instead of only matching its speed.
//
// The main form owns one TapTempo (the series: `last_tap` and `tap_intervals`) and calls tap()
// from its own tap(): for a stylus press on "EasyTap" (the control's pointer-down notification
// calls the form) and for the action and digit keys, before the form's default key handling.
// The series is the form's state, not the skin's: keep the object across reloads.
//
// A series starts with the first tap after a pause of more than 3.0 s (also the first tap at
// all, when more than 3.0 s have passed since the object was made) and lasts while taps come
// within 3.0 s of each other. Each tap from the second on moves the engine's phase halfway
// towards the tap, by at most a twentieth of a beat, in the shorter direction, and writes two
// log lines; the fifth tap (four intervals) is the first to set the tempo.
//
// Threads and locks: everything here runs on the main thread. One tap takes, in this order:
//   1. the player's lock alone, inside Target::buffered_frames();
//   2. the beat engine's lock (BeatEngine::with_lock) for the phase nudge and its first log line;
//   3. no lock of its own for Target::set_tempo, which takes the engine's lock itself.
// So the player's lock is never requested while the engine's is held (the pull chain takes them
// in the order player, level meter, engine). Call tap() holding neither lock.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <utility>

#include "audio/player_pcm.h"
#include "metronome/engine/beat_engine.h"

namespace metronome {

class TapTempo {
 public:
  static constexpr double reset_seconds = 3.0;          // a longer pause starts a new series
  static constexpr std::size_t tempo_intervals = 4;     // at least this many before the tempo moves
  static constexpr std::size_t kept_intervals = 5;      // kept between taps
  static constexpr std::int32_t phase_step_parts = 20;  // a nudge moves at most period / 20

  // What a tap reads and changes outside its own series. Main thread; no lock held by the caller.
  class Target {
   public:
    virtual ~Target() = default;
    // The player's frames pulled from the chain and not yet heard
    // (audio::PlayerPCM::buffered_frames). Called before the engine's lock is taken.
    virtual int buffered_frames() = 0;
    // The beat engine whose `phase` is nudged and whose `tempo` gives the period.
    virtual BeatEngine& engine() = 0;
    // The form's set_tempo: limits to 30..240, stores under the engine's lock and moves the
    // selectors. Called after the engine's lock has been released.
    virtual void set_tempo(std::int32_t bpm) = 0;
  };

  // `now_ms`: the platform's millisecond tick count now (platform::tick_count()), taken as the
  // previous tap, so a first tap within 3.0 s already counts its interval from here.
  explicit TapTempo(std::uint32_t now_ms);

  // One tap at tick count `now_ms`.
  void tap(std::uint32_t now_ms, Target& target);

  // The tick count of the previous tap (of the construction before the first).
  double last_tap() const { return last_tap_; }
  // Seconds between consecutive taps, oldest first; at most kept_intervals between taps.
  const std::deque<double>& tap_intervals() const { return tap_intervals_; }

 private:
  double last_tap_;
  std::deque<double> tap_intervals_;
};

// The Target of the running system: the form's player, the form as the engine, and the form's
// set_tempo. The main form keeps one next to its TapTempo:
//   PlayerTapTarget tap_target{player, *this, [this](std::int32_t t) { set_tempo(t); }};
//   void FormMainMetronome::tap() { tap_tempo.tap(platform::tick_count(), tap_target); }
class PlayerTapTarget final : public TapTempo::Target {
 public:
  PlayerTapTarget(audio::PlayerPCM& player, BeatEngine& engine,
                  std::function<void(std::int32_t)> set_tempo)
      : player_(player), engine_(engine), set_tempo_(std::move(set_tempo)) {}

  int buffered_frames() override { return player_.buffered_frames(); }
  BeatEngine& engine() override { return engine_; }
  void set_tempo(std::int32_t bpm) override { set_tempo_(bpm); }

 private:
  audio::PlayerPCM& player_;
  BeatEngine& engine_;
  std::function<void(std::int32_t)> set_tempo_;
};

}  // namespace metronome
