/*
 * Keeps the beat engine in step with a shared network tempo session. Before a block is made,
 * align() asks the session where its beat will be when that block is heard, folds it into the
 * engine's tempo range, and has engine_place() and steer_engine() turn it into a correction of
 * beat and phase. The other way, a session change wakes report() through the notice, which passes
 * tempo, play state and peers to the owner. The atomic joined flag gates both directions.
 */
#include "metronome/app/link_sync.h"

#include <algorithm>
#include <cmath>

#include "metronome/engine/patterns.h"
#include "metronome/engine/tempo_table.h"

namespace metronome {

double link_fold(double session_tempo) {
  // Written as a negation so that NaN lands here too; a negative tempo would never leave the
  // doubling loop below.
  if (!(session_tempo > 0)) return 1;
  double f = 1;
  while (session_tempo * f > max_tempo) f /= 2;
  while (session_tempo * f < min_tempo) f *= 2;
  return f;
}

EnginePlace engine_place(double beat, std::int32_t beats, std::int32_t tempo) {
  const std::int32_t period = BeatEngine::frames_per_minute / tempo;
  // fmod keeps the sign, so beats before the session's origin are lifted into the measure: -0.5 in
  // a measure of 4 becomes 3.5, beat 3 and half a period.
  double in_measure = std::fmod(beat, beats);
  if (in_measure < 0) in_measure += beats;
  EnginePlace p;
  p.beat = static_cast<std::int32_t>(in_measure);
  p.phase = static_cast<std::int32_t>(std::floor((in_measure - p.beat) * period));
  if (p.beat >= beats) p.beat = 0;  // rounding at the top of the measure
  p.phase = std::clamp(p.phase, 0, period - 1);
  return p;
}

bool steer_engine(BeatEngine::Words words, EnginePlace target, std::int32_t beats,
                  std::int32_t click_length) {
  const std::int32_t period = BeatEngine::frames_per_minute / words.tempo;
  std::int32_t phase = words.phase % period;
  if (phase < 0) phase += period;
  // The engine counts a beat as done once its click has been written.
  const std::int32_t current = phase < click_length ? words.beat : words.beat - 1;
  const std::int64_t measure = static_cast<std::int64_t>(beats) * period;
  std::int64_t error =
      (static_cast<std::int64_t>(target.beat) * period + target.phase) -
      ((static_cast<std::int64_t>(current) % beats + beats) % beats * period + phase);
  // Wraps the error to the shorter way round the measure: with a measure of 88200 frames, 80000
  // ahead becomes 8200 behind.
  error = ((error % measure) + measure + measure / 2) % measure - measure / 2;
  constexpr std::int64_t close_enough = 16;  // frames, 0.36 ms
  if (std::llabs(error) <= close_enough) return false;
  const bool quiet = phase >= click_length && target.phase >= click_length;
  if (!quiet && std::llabs(error) < period / 4) return false;
  words.phase = target.phase;
  // Stored by the engine's own counting, the reverse of `current` above: past its click, beat 3 of
  // 4 is written as 0, the beat to come.
  words.beat = target.phase < click_length ? target.beat : (target.beat + 1) % beats;
  return true;
}

LinkSync::LinkSync(Owner& owner, CActiveScheduler& scheduler, double tempo)
    : owner_(owner), changed_(scheduler, [this] { report(); }), session_(tempo) {
  // A late report after leaving finds the notice ready and does nothing.
  session_.on_change([this] { changed_.notify(); });
}

LinkSync::~LinkSync() {
  // The callback goes first, so that disabling the session cannot notify an object being
  // destroyed.
  session_.on_change({});
  session_.enable(false);
}

void LinkSync::join(bool on, bool playing) {
  if (on == joined()) return;
  if (on) session_.commit_playing(playing);  // not sent: the session is not joined yet
  session_.enable(on);
  joined_.store(on, std::memory_order_release);
  owner_.link_peers(on ? session_.peers() : 0);
}

std::size_t LinkSync::peers() const {
  return joined() ? session_.peers() : 0;
}

void LinkSync::commit_tempo(std::int32_t tempo) {
  if (joined()) session_.commit_tempo(tempo);
}

void LinkSync::commit_playing(bool playing) {
  if (joined()) session_.commit_playing(playing);
}

void LinkSync::report() {
  if (!joined()) return;
  const double tempo = session_.tempo();
  owner_.link_tempo(clamp_tempo(static_cast<std::int32_t>(std::lround(tempo * link_fold(tempo)))));
  owner_.link_playing(session_.playing());
  owner_.link_peers(session_.peers());
}

void LinkSync::align(BeatEngine::Words words, std::int64_t buffered, std::int32_t click_length) {
  if (!joined()) return;
  const std::int32_t beats = pattern_beats[words.pattern];
  const std::int64_t heard_at = session_.now_us() + buffered * 1000000 / BeatEngine::sample_rate;
  // The quantum in session beats, so that the measure's first beat lands on the session's.
  const double session_tempo = session_.audio_timeline(heard_at, 1).tempo;
  const double fold = link_fold(session_tempo);
  // At a session tempo of 300 the fold is 0.5, so a measure of 4 spans 8 session beats, and
  // session beat 6 is engine beat 3.
  const auto timeline = session_.audio_timeline(heard_at, beats / fold);
  steer_engine(words, engine_place(timeline.beat * fold, beats, words.tempo), beats, click_length);
}

}  // namespace metronome
