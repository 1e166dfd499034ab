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
      beat(0),
      count_in_click(accent_click) {}

BeatEngine::~BeatEngine() = default;

void BeatEngine::set_clicks(const audio::PCMData& accent, const audio::PCMData& normal) {
  const audio::PCMData a = exact_click(accent);
  const audio::PCMData n = exact_click(normal);
  liba::ScopedLock lock(engine_mutex);
  accent_click = a;
  normal_click = n;
}

void BeatEngine::set_count_in_click(const audio::PCMData& click) {
  const audio::PCMData c = exact_click(click);
  liba::ScopedLock lock(engine_mutex);
  count_in_click = c;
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
      n = std::min({remaining, click_frames - phase, period - phase});
      const audio::PCMData& click = voice == Voice::count_in                ? count_in_click
                                    : metronome::is_accented(pattern, beat) ? accent_click
                                                                            : normal_click;
      if (voice == Voice::silent) {
        std::memset(to, 0, static_cast<std::size_t>(n) * 2);
      } else {
        std::memcpy(to, click.data.data() + phase * 2, static_cast<std::size_t>(n) * 2);
      }
      phase += n;
      if (phase == click_frames) ++beat;  // the last frame of the click has been written
    } else {
      n = std::min(remaining, period - phase);
      std::memset(to, 0, static_cast<std::size_t>(n) * 2);
      phase += n;
    }
    remaining -= n;
    to += static_cast<std::size_t>(n) * 2;
  }
  return out;
}
