// The click sounds, synthesised: "ding.wav" (the accent: a bright pitched ding) and
// "chpok.wav" (the normal beat: a short wooden knock), the default pair, and the shipped sets. Mono
// 16-bit 44100 Hz, 4410 frames (the 0.1 s the beat engine plays of a click), peak well below full
// scale, no DC offset, and faded out to silence at the end so the cut makes no click.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace clicks {

constexpr int kRate = 44100;
constexpr int kFrames = 4410;

std::vector<std::int16_t> ding();
std::vector<std::int16_t> chpok();

// The sets shipped beside the default pair (ding, chpok), each written by the build into
// "sounds/NAME/" as "accent.wav", "normal.wav" and "subdivision.wav" (the softer sound of the
// clicks between the beats).
struct SoundSet {
  const char* name;
  std::vector<std::int16_t> (*accent)();
  std::vector<std::int16_t> (*normal)();
  std::vector<std::int16_t> (*subdivision)();
};
const std::vector<SoundSet>& shipped_sets();

// What a listener judges a click by, measured.
struct Measures {
  double peak;         // of full scale
  double rms_db;       // over the first 10 ms, dB of full scale
  double centroid_hz;  // spectral centroid: the brightness
  double peak_share;   // the strongest 10 Hz band's part of the power: near 0 unpitched
  double pitch_hz;     // that band's frequency
  double attack_ms;    // to the peak
  double decay_ms;     // until the level stays 40 dB below the peak
};
Measures measure(const std::vector<std::int16_t>& samples);

// A 44-byte-header PCM WAV file, mono 16-bit at kRate.
std::vector<std::uint8_t> wav_bytes(const std::vector<std::int16_t>& samples);

}  // namespace clicks
