/*
 * Turns practice settings into a plan per measure and applies it while audio is pulled.
 * PracticeStream::get_data asks frames_to_measure how far the next measure is, pulls no further
 * than that, and at the boundary takes the next measure_plan and writes its tempo and voice to the
 * engine. measure_ counts the plans already taken, so it must advance once per measure start.
 * PracticeBeatEngine runs both start and pull inside with_lock, because they share the stream's
 * fields and the engine's words.
 */
#include "metronome/engine/practice.h"

#include <algorithm>
#include <cstring>

#include "metronome/engine/click.h"
#include "metronome/engine/patterns.h"
#include "metronome/engine/tempo_table.h"

namespace metronome {

namespace {

// The choices must be in ascending order, since the last one not above v wins: 7 among 1, 2, 5, 10
// gives 5, and 0 gives 1.
template <std::size_t N>
std::int32_t choice_at_or_below(std::int32_t v, const std::int32_t (&choices)[N]) {
  std::int32_t best = choices[0];
  for (std::int32_t c : choices)
    if (c <= v) best = c;
  return best;
}

}  // namespace

// measure_plan divides by trainer_every and by gap_play + gap_silent. The smallest choice is 1, so
// settings that went through here never make it divide by zero.
PracticeSettings limit_practice(PracticeSettings s) {
  s.trainer_start = clamp_tempo(s.trainer_start);
  s.trainer_target = clamp_tempo(s.trainer_target);
  s.trainer_step = choice_at_or_below(s.trainer_step, trainer_steps);
  s.trainer_every = choice_at_or_below(s.trainer_every, practice_measures);
  s.gap_play = choice_at_or_below(s.gap_play, practice_measures);
  s.gap_silent = choice_at_or_below(s.gap_silent, practice_measures);
  s.count_in = std::clamp(s.count_in, 0, max_count_in);
  return s;
}

MeasurePlan measure_plan(const PracticeSettings& s, std::int64_t index, std::int32_t tempo) {
  MeasurePlan p;
  p.tempo = s.trainer ? s.trainer_start : tempo;
  if (index < s.count_in) {
    p.voice = BeatEngine::Voice::count_in;
    return p;
  }
  const std::int64_t m = index - s.count_in;  // the program's own measures
  if (s.trainer) {
    const std::int64_t steps = m / s.trainer_every;
    const std::int64_t distance = std::abs(s.trainer_target - s.trainer_start);
    // Capped at the distance, so the last step lands on the target even when it is not a multiple:
    // from 100 to 125 by 10, three steps move 25, not 30.
    const std::int64_t moved = std::min<std::int64_t>(steps * s.trainer_step, distance);
    p.tempo = static_cast<std::int32_t>(
        s.trainer_target >= s.trainer_start ? s.trainer_start + moved : s.trainer_start - moved);
  }
  // With 2 measures played and 1 silent, m = 0 and 1 sound, 2 is silent and 3 sounds again.
  if (s.gap && m % (s.gap_play + s.gap_silent) >= s.gap_play) p.voice = BeatEngine::Voice::silent;
  return p;
}

audio::PCMData count_in_click(const audio::PCMData& normal) {
  const audio::PCMData n = exact_click(normal);
  audio::PCMData soft(liba::SharedBuffer(BeatEngine::click_bytes), 1, 16, BeatEngine::sample_rate);
  const std::uint8_t* from = n.data.data();
  std::uint8_t* to = soft.data.writable();
  for (std::int32_t i = 0; i < BeatEngine::click_frames; ++i) {
    const auto v = static_cast<std::int16_t>(from[2 * i] | (from[2 * i + 1] << 8));
    // Multiplying before dividing keeps the precision, and int has room for it: 16384 becomes
    // 6553.
    const auto w = static_cast<std::uint16_t>(static_cast<std::int16_t>(v * 2 / 5));
    to[2 * i] = static_cast<std::uint8_t>(w);
    to[2 * i + 1] = static_cast<std::uint8_t>(w >> 8);
  }
  return soft;
}

std::int64_t frames_to_measure(const BeatEngine::Words& w, std::int32_t click_length) {
  const std::int32_t period = BeatEngine::frames_per_minute / w.tempo;
  const std::int32_t beats = pattern_beats[w.pattern];
  std::int32_t phase = w.phase % period;
  if (phase < 0) phase += period;
  std::int32_t beat = w.beat >= beats ? 0 : w.beat;
  // The engine counts a beat as done once its click is written: until then it is the current one.
  if (phase >= click_length) beat = (beat + beats - 1) % beats;
  if (beat == 0 && phase == 0) return 0;
  // With a period of 22050, 4 beats, a click of 4410, phase 5000 and a stored beat of 1, the
  // current beat is 0 and 4 * 22050 - 5000 = 83200 frames remain.
  return static_cast<std::int64_t>(beats - beat) * period - phase;
}

void PracticeStream::start(BeatEngine::Words w, const PracticeSettings& s) {
  settings_ = s;
  running_ = s.program();
  measure_ = 0;
  // Kept aside because each measure start overwrites the engine's tempo word.
  base_tempo_ = w.tempo;
  tempo_ = s.trainer ? s.trainer_start : w.tempo;
  w.phase = 0;
  w.beat = 0;
}

void PracticeStream::stop(BeatEngine& engine) {
  running_ = false;
  // The last plan may have left the silent or count-in voice set, and get_data no longer changes
  // it once running_ is false.
  engine.set_voice(BeatEngine::Voice::normal);
}

audio::PCMData PracticeStream::get_data(BeatEngine& engine, BeatEngine::Words w, const Pull& pull,
                                        int frames) {
  if (!running_ || frames <= 0) return pull(frames);
  audio::PCMData out(liba::SharedBuffer(static_cast<std::uint32_t>(frames) * 2), 1, 16,
                     BeatEngine::sample_rate);
  std::uint8_t* to = out.data.writable();
  int left = frames;
  while (left > 0) {
    std::int64_t until = frames_to_measure(w, engine.beat_click_length());
    if (until == 0) {
      const MeasurePlan plan = measure_plan(settings_, measure_++, base_tempo_);
      // The engine reduces its phase by the new period: a phase still at the old period's end
      // would start the measure part-way into its first click.
      w.phase = 0;
      w.beat = 0;
      tempo_ = plan.tempo;
      w.tempo = plan.tempo;
      engine.set_voice(plan.voice);
      until = frames_to_measure(w, engine.beat_click_length());
      // A measure's first frame reads as 0 frames away. Without its full length here, n would be 0
      // and the loop would start measure after measure without producing a frame.
      if (until == 0)
        until = static_cast<std::int64_t>(pattern_beats[w.pattern]) *
                (BeatEngine::frames_per_minute / w.tempo);
    }
    const int n = static_cast<int>(std::min<std::int64_t>(left, until));
    const audio::PCMData part = pull(n);
    std::memcpy(to, part.data.data(), static_cast<std::size_t>(n) * 2);
    to += static_cast<std::size_t>(n) * 2;
    left -= n;
  }
  return out;
}

void PracticeBeatEngine::start_practice(const PracticeSettings& s) {
  with_lock([&](Words w) {
    stream_.start(w, s);
    return 0;
  });
}

audio::PCMData PracticeBeatEngine::get_data(int frames) {
  return with_lock([&](Words w) {
    // The qualified call reaches the base engine; a plain get_data would come back to this
    // override and recurse.
    return stream_.get_data(
        *this, w, [this](int n) { return BeatEngine::get_data(n); }, frames);
  });
}

}  // namespace metronome
