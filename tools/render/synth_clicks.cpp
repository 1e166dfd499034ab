#include "tools/render/synth_clicks.h"

#include <cmath>
#include <cstdint>

#include "metronome/beat_engine.h"

namespace render {
namespace {

// A sine with its second harmonic under a 1 ms attack and an exponential decay, faded to zero
// over the last 5 ms so the 0.1 s cut makes no click of its own.
audio::PCMData tone(double pitch, double amplitude, double decay_s) {
  constexpr int n = BeatEngine::click_frames;
  constexpr double rate = BeatEngine::sample_rate;
  constexpr double pi = 3.14159265358979323846;
  constexpr int attack = 44;
  constexpr int fade = 220;
  audio::PCMData click(liba::SharedBuffer(BeatEngine::click_bytes), 1, 16, BeatEngine::sample_rate);
  std::uint8_t* out = click.data.writable();
  for (int i = 0; i < n; ++i) {
    const double t = i / rate;
    double env = std::exp(-t / decay_s);
    if (i < attack) env *= static_cast<double>(i) / attack;
    if (i >= n - fade) env *= static_cast<double>(n - 1 - i) / fade;
    const double wave = std::sin(2 * pi * pitch * t) + 0.3 * std::sin(4 * pi * pitch * t);
    const long v = std::lround(amplitude * 32767.0 * env * wave / 1.3);
    const auto s = static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
    out[2 * i] = static_cast<std::uint8_t>(s);
    out[2 * i + 1] = static_cast<std::uint8_t>(s >> 8);
  }
  return click;
}

}  // namespace

audio::PCMData synth_accent_click() {
  return tone(accent_pitch_hz, 0.8, 0.020);
}
audio::PCMData synth_normal_click() {
  return tone(normal_pitch_hz, 0.6, 0.012);
}

}  // namespace render
