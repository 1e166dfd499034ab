#include "metronome/engine/beat_engine.h"

#include <algorithm>
#include <array>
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
      subdivision_click(accent_click),
      count_in_click(accent_click) {}

BeatEngine::~BeatEngine() = default;

void BeatEngine::set_clicks(const audio::PCMData& accent, const audio::PCMData& normal) {
  const audio::PCMData n = exact_click(normal);
  set_clicks(accent, n, softer_click(n));
}

void BeatEngine::set_clicks(const audio::PCMData& accent, const audio::PCMData& normal,
                            const audio::PCMData& subdivision) {
  const audio::PCMData a = exact_click(accent);
  const audio::PCMData n = exact_click(normal);
  const audio::PCMData s = exact_click(subdivision);
  liba::ScopedLock lock(engine_mutex);
  accent_click = a;
  normal_click = n;
  subdivision_click = s;
  pending_sound.reset();
}

void BeatEngine::set_sound(const audio::PCMData& accent, const audio::PCMData& normal,
                           const audio::PCMData& subdivision) {
  PendingSound next{exact_click(accent), exact_click(normal), exact_click(subdivision)};
  liba::ScopedLock lock(engine_mutex);
  pending_sound = std::move(next);
}

void BeatEngine::set_subdivision(std::int32_t n) {
  liba::ScopedLock lock(engine_mutex);
  wanted_subdivisions = std::clamp(n, std::int32_t{1}, max_subdivision);
}

std::int32_t BeatEngine::subdivision() {
  liba::ScopedLock lock(engine_mutex);
  return wanted_subdivisions;
}

std::int32_t BeatEngine::subdivision_onset(std::int32_t period, std::int32_t k, std::int32_t n) {
  return static_cast<std::int32_t>(static_cast<std::int64_t>(period) * k / n);
}

std::int32_t BeatEngine::beat_click_length() const {
  if (subdivisions <= 1) return click_frames;
  const std::int32_t period = frames_per_minute / tempo;
  return std::min(click_frames, subdivision_onset(period, 1, subdivisions));
}

namespace {

// The gain, in 1/32768, of a shortened click's frame `r` frames before its end (r = 1..88):
// r / 89, falling linearly towards the next onset.
constexpr std::array<std::int32_t, BeatEngine::shortened_fade_frames + 1> kFadeGain = [] {
  std::array<std::int32_t, BeatEngine::shortened_fade_frames + 1> gain{};
  for (std::int32_t r = 0; r <= BeatEngine::shortened_fade_frames; ++r)
    gain[static_cast<std::size_t>(r)] = r * 32768 / (BeatEngine::shortened_fade_frames + 1);
  return gain;
}();

// The last frames of a click cut short at `length` fade out towards the next onset; `to` holds
// the click's frames at..at + n - 1.
void fade_out(std::uint8_t* to, std::int32_t at, std::int32_t n, std::int32_t length) {
  for (std::int32_t f = std::max(at, length - BeatEngine::shortened_fade_frames); f < at + n; ++f) {
    std::uint8_t* p = to + static_cast<std::ptrdiff_t>(f - at) * 2;
    const auto v = static_cast<std::int16_t>(p[0] | p[1] << 8);
    const auto faded =
        static_cast<std::uint16_t>(v * kFadeGain[static_cast<std::size_t>(length - f)] / 32768);
    p[0] = static_cast<std::uint8_t>(faded);
    p[1] = static_cast<std::uint8_t>(faded >> 8);
  }
}

}  // namespace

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
    if (phase == 0) subdivisions = wanted_subdivisions;  // a beat begins
    if (beat >= beats) beat = 0;
    // The part of the beat the phase is in: 0 the beat's own click, k > 0 the k-th subdivision.
    // Without subdivisions the one part is the whole period.
    std::int32_t part = 0;
    while (part + 1 < subdivisions && subdivision_onset(period, part + 1, subdivisions) <= phase)
      ++part;
    const std::int32_t start = subdivision_onset(period, part, subdivisions);
    const std::int32_t end = subdivision_onset(period, part + 1, subdivisions);
    const std::int32_t length = std::min(click_frames, end - start);
    const std::int32_t at = phase - start;
    std::int32_t n;
    if (at < length) {
      if (part == 0 && !click_recorded) record_onset(produced + (frames - remaining) - at);
      if (at == 0 && pending_sound) {
        accent_click = std::move(pending_sound->accent);
        normal_click = std::move(pending_sound->normal);
        subdivision_click = std::move(pending_sound->subdivision);
        pending_sound.reset();
      }
      n = std::min(remaining, length - at);
      const audio::PCMData& click = voice == Voice::count_in                ? count_in_click
                                    : part > 0                              ? subdivision_click
                                    : metronome::is_accented(pattern, beat) ? accent_click
                                                                            : normal_click;
      // A count-in counts the beats only; a silent measure keeps its beats running unheard.
      if (voice == Voice::silent || (voice == Voice::count_in && part > 0)) {
        std::memset(to, 0, static_cast<std::size_t>(n) * 2);
      } else {
        std::memcpy(to, click.data.data() + at * 2, static_cast<std::size_t>(n) * 2);
        if (length < click_frames) fade_out(to, at, n, length);
      }
      phase += n;
      // The beat counter moves on when the last frame of the beat's click has been written.
      if (part == 0 && at + n == length) {
        ++beat;
        click_recorded = false;
      }
      if (part > 0) click_recorded = false;
    } else {
      click_recorded = false;
      n = std::min(remaining, end - phase);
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
  // A beat's click not begun yet starts with the next pull, at the frame its phase says.
  r.next_onset =
      ph < beat_click_length() && !click_recorded ? produced - ph : produced + (period - ph);
  return r;
}

std::int64_t BeatEngine::produced_frames() {
  liba::ScopedLock lock(engine_mutex);
  return produced;
}
