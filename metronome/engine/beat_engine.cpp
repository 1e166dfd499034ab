#include "metronome/engine/beat_engine.h"

#include <algorithm>
#include <cstring>

#include "metronome/engine/click.h"
#include "metronome/engine/patterns.h"
#include "metronome/engine/tempo_table.h"

BeatEngine::BeatEngine()
    : accent_click(silent_click()),
      normal_click(accent_click),
      tempo(metronome::default_tempo),
      pattern(0),
      phase(0),
      beat(0) {}

BeatEngine::~BeatEngine() = default;

void BeatEngine::set_clicks(const audio::PCMData& accent, const audio::PCMData& normal) {
  const audio::PCMData a = exact_click(accent);
  const audio::PCMData n = exact_click(normal);
  liba::ScopedLock lock(engine_mutex);
  accent_click = a;
  normal_click = n;
}

audio::PCMData BeatEngine::get_data(int frames) {
  liba::ScopedLock lock(engine_mutex);
  if (frames < 0) frames = 0;
  const std::int32_t period = frames_per_minute / tempo;
  audio::PCMData out(liba::SharedBuffer(static_cast<std::uint32_t>(frames) * 2), 1, 16,
                     sample_rate);
  std::uint8_t* to = out.data.writable();
  const std::int32_t beats = metronome::pattern_beats[pattern];
  std::int32_t remaining = frames;
  // Each step writes one run of click frames or of silence, copied or zeroed in one go.
  while (remaining > 0) {
    phase %= period;
    if (phase < 0) phase += period;
    if (beat >= beats) beat = 0;
    std::int32_t n;
    if (phase < click_frames) {
      if (!click_recorded) record_onset(produced + (frames - remaining) - phase);
      n = std::min({remaining, click_frames - phase, period - phase});
      const audio::PCMData& click =
          metronome::is_accented(pattern, beat) ? accent_click : normal_click;
      std::memcpy(to, click.data.data() + phase * 2, static_cast<std::size_t>(n) * 2);
      phase += n;
      if (phase == click_frames) {  // the last frame of the click has been written
        ++beat;
        click_recorded = false;
      }
    } else {
      click_recorded = false;
      n = std::min(remaining, period - phase);
      std::memset(to, 0, static_cast<std::size_t>(n) * 2);
      phase += n;
    }
    remaining -= n;
    to += static_cast<std::size_t>(n) * 2;
  }
  produced += frames;
  return out;
}

void BeatEngine::record_onset(std::int64_t frame) {
  BeatOnset& o = onset_ring[static_cast<std::size_t>(onset_next)];
  o.frame = frame;
  o.beat = beat;
  o.beats = metronome::pattern_beats[pattern];
  o.accents = metronome::pattern_accents[pattern];
  o.period = frames_per_minute / tempo;
  onset_next = (onset_next + 1) % onset_capacity;
  onset_count = std::min(onset_count + 1, onset_capacity);
  click_recorded = true;
}

BeatEngine::BeatRecord BeatEngine::beat_record() {
  liba::ScopedLock lock(engine_mutex);
  BeatRecord r;
  r.produced = produced;
  r.count = onset_count;
  for (int i = 0; i < onset_count; ++i)
    r.onsets[static_cast<std::size_t>(i)] = onset_ring[static_cast<std::size_t>(
        (onset_next - onset_count + i + onset_capacity) % onset_capacity)];
  const std::int32_t period = frames_per_minute / tempo;
  std::int32_t ph = phase % period;
  if (ph < 0) ph += period;
  // A click not begun yet starts with the next pull, at the frame its phase says.
  r.next_onset = ph < click_frames && !click_recorded ? produced - ph : produced + (period - ph);
  return r;
}

std::int64_t BeatEngine::produced_frames() {
  liba::ScopedLock lock(engine_mutex);
  return produced;
}
