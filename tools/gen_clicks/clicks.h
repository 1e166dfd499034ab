// The two click sounds, synthesised: "ding.wav" (the accent: a bright pitched ding) and
// "chpok.wav" (the normal beat: a short wooden knock). Mono 16-bit 44100 Hz, 4410 frames
// (the 0.1 s the beat engine plays of a click), peak well below full scale, no DC offset, and
// faded out to silence at the end so the cut makes no click.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace clicks {

constexpr int kRate = 44100;
constexpr int kFrames = 4410;

std::vector<std::int16_t> ding();
std::vector<std::int16_t> chpok();

// A 44-byte-header PCM WAV file, mono 16-bit at kRate.
std::vector<std::uint8_t> wav_bytes(const std::vector<std::int16_t>& samples);

}  // namespace clicks
