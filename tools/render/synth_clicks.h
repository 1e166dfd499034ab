// The two clicks the renderer uses when no click files are given: decaying tones of 4410 frames,
// 16-bit mono 44100 Hz, the accent a higher and brighter pitch than the normal click.
#pragma once

#include "audio/pcm_data.h"

namespace render {

inline constexpr double accent_pitch_hz = 1760.0;
inline constexpr double normal_pitch_hz = 880.0;

audio::PCMData synth_accent_click();
audio::PCMData synth_normal_click();

}  // namespace render
