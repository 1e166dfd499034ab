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

// A fixed-seed noise source: the same samples at every build.
struct Noise {
  std::uint32_t seed;
  double next() {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<double>(seed >> 8) / (1u << 24) * 2 - 1;
  }
};

// A struck resonance: a damped sine.
struct Mode {
  double hz, amplitude, decay_s;
};

double modes(const std::vector<Mode>& ms, double t) {
  double v = 0;
  for (const Mode& m : ms)
    v += m.amplitude * std::exp(-t / m.decay_s) * std::sin(kTwoPi * m.hz * t);
  return v;
}

// A dry click: a burst of noise decaying in `decay_s`, shaped by a one-pole low-pass; when
// `bright`, by a second pole and a difference, a band-pass whose lows are gone. No resonance,
// hence no pitch.
std::vector<std::int16_t> noise_click(std::uint32_t seed, double decay_s, double lowpass,
                                      bool bright, double peak) {
  std::vector<double> s(kFrames), w(kFrames);
  Noise noise{seed};
  double lp = 0, lp2 = 0, previous = 0;
  for (int i = 0; i < kFrames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    lp += lowpass * (noise.next() - lp);
    lp2 += lowpass * (lp - lp2);
    const double v = bright ? lp2 - previous : lp;
    previous = lp2;
    w[i] = window(i, 4, 441) * std::exp(-t / decay_s);
    s[i] = v * w[i];
  }
  return finish(s, w, peak);
}

// A struck block or stick: resonances excited by a short, softened noise strike.
std::vector<std::int16_t> struck(const std::vector<Mode>& ms, std::uint32_t seed, double strike_s,
                                 double strike, int attack, double peak) {
  std::vector<double> s(kFrames), w(kFrames);
  Noise noise{seed};
  double lp = 0, longest = 0;
  for (const Mode& m : ms) longest = std::max(longest, m.decay_s);
  for (int i = 0; i < kFrames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    lp += 0.4 * (noise.next() - lp);
    const double v = modes(ms, t) + strike * std::exp(-t / strike_s) * lp;
    w[i] = window(i, attack, 441) * std::exp(-t / longest);
    s[i] = v * window(i, attack, 441);
  }
  return finish(s, w, peak);
}

// A soft electronic beep: a pure tone with a 3 ms raised-cosine rise, held for `hold_s`, then a
// raised-cosine release of `release_s`.
std::vector<std::int16_t> beep(double hz, double hold_s, double release_s, double peak) {
  std::vector<double> s(kFrames), w(kFrames);
  const int rise = 132;
  const int hold_end = rise + static_cast<int>(hold_s * kRate);
  const int release = static_cast<int>(release_s * kRate);
  for (int i = 0; i < kFrames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    double e = 1.0;
    if (i < rise) e = 0.5 - 0.5 * std::cos(std::numbers::pi * i / rise);
    if (i >= hold_end) {
      const int r = i - hold_end;
      e = r >= release ? 0.0 : 0.5 + 0.5 * std::cos(std::numbers::pi * r / release);
    }
    e *= window(i, 1, 441);
    w[i] = e;
    s[i] = e * std::sin(kTwoPi * hz * t);
  }
  return finish(s, w, peak);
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

const std::vector<SoundSet>& shipped_sets() {
  static const std::vector<SoundSet> sets = {
      // Unpitched: the accent is brighter (differentiated noise) and louder, the others darker.
      {"Click", [] { return noise_click(0x1F2E3D4Cu, 0.0025, 0.40, true, 0.85); },
       [] { return noise_click(0x1F2E3D4Cu, 0.0020, 0.30, false, 0.55); },
       [] { return noise_click(0x1F2E3D4Cu, 0.0014, 0.22, false, 0.32); }},
      // Two blocks a fifth apart: the accent block is the higher, smaller one.
      {"Woodblock",
       [] {
         return struck({{1180, 1.0, 0.011}, {2710, 0.45, 0.005}}, 0x51A7E3B1u, 0.0008, 0.5, 6,
                       0.85);
       },
       [] {
         return struck({{790, 1.0, 0.010}, {1900, 0.40, 0.004}}, 0x51A7E3B1u, 0.0008, 0.4, 8, 0.62);
       },
       [] {
         return struck({{790, 1.0, 0.007}, {1900, 0.30, 0.003}}, 0x51A7E3B1u, 0.0006, 0.3, 8, 0.38);
       }},
      // A clave for the accent; a rim knock (a noise crack over a short, low body) otherwise.
      {"Clave",
       [] {
         return struck({{2480, 1.0, 0.016}, {6830, 0.20, 0.003}}, 0x0BADC0DEu, 0.0004, 0.3, 4,
                       0.85);
       },
       [] {
         return struck({{1650, 0.5, 0.003}, {420, 0.4, 0.004}}, 0x0BADC0DEu, 0.0015, 1.0, 4, 0.60);
       },
       [] {
         return struck({{1650, 0.4, 0.002}, {420, 0.3, 0.003}}, 0x0BADC0DEu, 0.0010, 1.0, 4, 0.36);
       }},
      // Soft sine beeps: E6 for the accent, A5 for the beats, a shorter, quieter A5 between.
      {"Beep", [] { return beep(1318.51, 0.040, 0.020, 0.60); },
       [] { return beep(880.0, 0.040, 0.020, 0.42); },
       [] { return beep(880.0, 0.020, 0.015, 0.24); }},
  };
  return sets;
}

Measures measure(const std::vector<std::int16_t>& samples) {
  Measures m{};
  const int n = static_cast<int>(samples.size());
  int at = 0;
  for (int i = 0; i < n; ++i)
    if (std::abs(samples[i]) > std::abs(samples[at])) at = i;
  const double peak = std::abs(samples[at]);
  m.peak = peak / 32767.0;
  m.attack_ms = at * 1000.0 / kRate;
  int last = at;
  for (int i = 0; i < n; ++i)
    if (std::abs(samples[i]) > peak / 100) last = i;
  m.decay_ms = last * 1000.0 / kRate;
  double sum = 0;
  for (int i = 0; i < std::min(n, kRate / 100); ++i) sum += double(samples[i]) * samples[i];
  m.rms_db = 20 * std::log10(std::sqrt(sum / (kRate / 100)) / 32767.0 + 1e-12);
  // A plain DFT over the whole click: bins 10 Hz apart.
  double total = 0, weighted = 0, strongest = 0;
  for (int k = 1; k < n / 2; ++k) {
    double re = 0, im = 0;
    for (int i = 0; i < n; ++i) {
      const double a = kTwoPi * k * i / n;
      re += samples[i] * std::cos(a);
      im -= samples[i] * std::sin(a);
    }
    const double power = re * re + im * im;
    const double hz = static_cast<double>(k) * kRate / n;
    total += power;
    weighted += power * hz;
    if (power > strongest) {
      strongest = power;
      m.pitch_hz = hz;
    }
  }
  m.centroid_hz = total > 0 ? weighted / total : 0;
  m.peak_share = total > 0 ? strongest / total : 0;
  return m;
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
