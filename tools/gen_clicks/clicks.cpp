#include "tools/gen_clicks/clicks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/audio/wav_writer.h"

namespace clicks {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// Raised-cosine attack over `attack` frames and fade-out over the last `fade` frames: the
// first and the last sample are exactly zero.
double window(int i, int attack, int fade) {
  double w = 1.0;
  if (i < attack) w *= 0.5 - 0.5 * std::cos(std::numbers::pi * i / attack);
  int from_end = kFrames - 1 - i;
  if (from_end < fade) w *= 0.5 - 0.5 * std::cos(std::numbers::pi * from_end / fade);
  return w;
}

// Scales to `peak` of full scale and removes the mean in `shape` (the sound's own envelope): the
// correction hides under the loud start instead of leaving a constant offset in the quiet tail,
// and the ends stay at zero.
std::vector<std::int16_t> finish(std::vector<double> s, const std::vector<double>& shape,
                                 double peak) {
  double sum = 0, shape_sum = 0;
  for (int i = 0; i < kFrames; ++i) {
    sum += s[i];
    shape_sum += shape[i];
  }
  for (int i = 0; i < kFrames; ++i) s[i] -= sum / shape_sum * shape[i];
  double max = 0;
  for (double v : s) max = std::max(max, std::abs(v));
  std::vector<std::int16_t> out(kFrames);
  for (int i = 0; i < kFrames; ++i)
    out[i] = static_cast<std::int16_t>(std::lround(s[i] / max * peak * 32767.0));
  return out;
}

}  // namespace

std::vector<std::int16_t> ding() {
  // A small bell: a high fundamental with inharmonic partials that die faster than it does.
  struct Partial {
    double ratio, amplitude, decay_s;
  };
  constexpr double kBase = 1760.0;  // A6
  constexpr Partial kPartials[] = {
      {1.0, 1.0, 0.080}, {2.76, 0.45, 0.035}, {5.40, 0.25, 0.018}, {8.93, 0.12, 0.010}};
  std::vector<double> s(kFrames), w(kFrames);
  for (int i = 0; i < kFrames; ++i) {
    double t = static_cast<double>(i) / kRate;
    double v = 0;
    for (const Partial& p : kPartials)
      v += p.amplitude * std::exp(-t / p.decay_s) * std::sin(kTwoPi * kBase * p.ratio * t);
    w[i] = window(i, 22, 441) * std::exp(-t / 0.004);  // under the strike
    s[i] = v * window(i, 22, 441);
  }
  return finish(s, w, 0.80);
}

std::vector<std::int16_t> chpok() {
  // A wood block: two low resonances that die within a few milliseconds, struck by a short
  // burst of noise; no lasting pitch.
  std::vector<double> s(kFrames), w(kFrames);
  std::uint32_t seed = 0x2545F491u;  // fixed: the same file every build
  double lp = 0;
  for (int i = 0; i < kFrames; ++i) {
    double t = static_cast<double>(i) / kRate;
    seed = seed * 1664525u + 1013904223u;
    double noise = static_cast<double>(seed >> 8) / (1u << 24) * 2 - 1;
    lp += 0.35 * (noise - lp);  // soften the strike
    double v = 0.9 * std::exp(-t / 0.0060) * std::sin(kTwoPi * 620.0 * t) +
               0.5 * std::exp(-t / 0.0035) * std::sin(kTwoPi * 1480.0 * t) +
               0.6 * std::exp(-t / 0.0012) * lp;
    w[i] = window(i, 8, 441) * std::exp(-t / 0.0060);
    s[i] = v * window(i, 8, 441);
  }
  return finish(s, w, 0.70);
}

std::vector<std::uint8_t> wav_bytes(const std::vector<std::int16_t>& samples) {
  const auto header = platform::wav_header(platform::WavFormat{1, 16, kRate},
                                           static_cast<std::uint32_t>(samples.size() * 2));
  std::vector<std::uint8_t> b(header.begin(), header.end());
  for (std::int16_t s : samples) {
    const auto v = static_cast<std::uint16_t>(s);
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  return b;
}

}  // namespace clicks
