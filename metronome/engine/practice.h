// Practice programs: a tempo that climbs (or falls) by itself, measures that go silent, a count-in,
// and a start on the first beat. They are extras over the beat engine: with every tool off the
// stream is the engine's own, byte for byte.
//
// A program is a plan per measure, counted from the start (count-in measures first). The stream
// cuts the engine's blocks at measure boundaries and sets each measure's tempo and voice at its
// first frame, so every change lands exactly on a first beat.
#pragma once

#include <cstdint>
#include <functional>

#include "audio/pcm_data.h"
#include "metronome/engine/beat_engine.h"

namespace metronome {

// The choices offered (BPM per step; measures per step, played or silent).
inline constexpr std::int32_t trainer_steps[] = {1, 2, 5, 10};
inline constexpr std::int32_t practice_measures[] = {1, 2, 4, 8};
inline constexpr std::int32_t max_count_in = 2;

struct PracticeSettings {
  bool trainer = false;
  std::int32_t trainer_start = 100;   // BPM
  std::int32_t trainer_target = 120;  // BPM; below the start it climbs down
  std::int32_t trainer_step = 5;      // BPM, one of trainer_steps
  std::int32_t trainer_every = 2;     // measures, one of practice_measures
  bool gap = false;
  std::int32_t gap_play = 2;    // measures, one of practice_measures
  std::int32_t gap_silent = 1;  // measures, one of practice_measures
  std::int32_t count_in = 0;    // measures, 0..max_count_in
  bool start_on_one = false;

  // A running trainer, gap program or count-in.
  bool program() const { return trainer || gap || count_in > 0; }
  // Play starts a new measure at once: asked for, or implied by a program.
  bool restarts() const { return start_on_one || program(); }
  bool operator==(const PracticeSettings&) const = default;
};

// Limited as stored settings are: tempos to 30..240, steps and measure counts to the nearest
// offered choice at or below (the smallest where below all), the count-in to 0..2.
PracticeSettings limit_practice(PracticeSettings s);

struct MeasurePlan {
  std::int32_t tempo = 0;
  BeatEngine::Voice voice = BeatEngine::Voice::normal;
};
// The plan of measure `index` (0 = the first count-in measure, or the program's first measure).
// `tempo` is the tempo in use when no trainer runs.
MeasurePlan measure_plan(const PracticeSettings& s, std::int64_t index, std::int32_t tempo);

// The count-in's click: the normal click at 40 % of its level, so a count-in is heard as softer
// and has no accent that could pass for the program's first beat.
audio::PCMData count_in_click(const audio::PCMData& normal);

// Frames from the engine's state to the start of the next measure (0: a measure starts now);
// `click_length` is the current beat's click (BeatEngine::beat_click_length).
std::int64_t frames_to_measure(const BeatEngine::Words& w, std::int32_t click_length);

// The engine's stream through a practice program. Player's thread, with the engine's lock held
// (get_data), and main thread under the same lock (start, stop).
class PracticeStream {
 public:
  using Pull = std::function<audio::PCMData(int)>;

  // From now on the program runs from its first measure: the engine is put at a measure's start.
  void start(BeatEngine::Words w, const PracticeSettings& s);
  // No program: the engine's own stream, its voice normal again.
  void stop(BeatEngine& engine);
  bool running() const { return running_; }
  // The tempo the program plays now (the trainer's), or 0 when none runs.
  std::int32_t tempo() const { return running_ ? tempo_ : 0; }

  // `frames` frames of the engine's stream (pulled with `pull`), each measure set up at its
  // first frame through `engine` and `w`.
  audio::PCMData get_data(BeatEngine& engine, BeatEngine::Words w, const Pull& pull, int frames);

 private:
  PracticeSettings settings_;
  bool running_ = false;
  std::int64_t measure_ = 0;  // the next measure to start
  std::int32_t base_tempo_ = 0;
  std::int32_t tempo_ = 0;
};

// A beat engine that plays a practice program (metronome-render's; the main form does the same
// in its own get_data).
class PracticeBeatEngine : public BeatEngine {
 public:
  // Starts the program at a measure's start (call before the first pull).
  void start_practice(const PracticeSettings& s);
  audio::PCMData get_data(int frames) override;

 private:
  PracticeStream stream_;
};

}  // namespace metronome
