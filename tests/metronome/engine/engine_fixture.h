// Helpers for beat engine tests: clicks whose every sample says which click and which frame it
// is (accent frame i holds i + 1, normal frame i holds -(i + 1)), and sample access.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "audio/pcm_data.h"
#include "metronome/engine/beat_engine.h"

namespace test_engine {

inline audio::PCMData numbered_click(int sign, int frames = BeatEngine::click_frames) {
  audio::PCMData click(liba::SharedBuffer(static_cast<std::uint32_t>(frames) * 2), 1, 16, 44100);
  std::uint8_t* p = click.data.writable();
  for (int i = 0; i < frames; ++i) {
    const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>(sign * (i + 1)));
    p[2 * i] = static_cast<std::uint8_t>(v);
    p[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  return click;
}

inline std::vector<std::int16_t> samples(const audio::PCMData& block) {
  std::vector<std::int16_t> out(block.data.length() / 2);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const std::uint8_t* p = block.data.data() + 2 * i;
    out[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
  }
  return out;
}

struct State {
  std::int32_t tempo, pattern, phase, beat;
};

// An engine with numbered clicks and direct access to its words.
class Engine : public BeatEngine {
 public:
  Engine(std::int32_t t = 60, std::int32_t p = 0) {
    set_clicks(numbered_click(1), numbered_click(-1));
    set(t, p, 0, 0);
  }
  void set(std::int32_t t, std::int32_t p, std::int32_t ph, std::int32_t b) {
    with_lock([&](Words w) {
      w.tempo = t;
      w.pattern = p;
      w.phase = ph;
      w.beat = b;
    });
  }
  State state() {
    return with_lock([](Words w) { return State{w.tempo, w.pattern, w.phase, w.beat}; });
  }
  std::vector<std::int16_t> pull(int frames) { return samples(get_data(frames)); }
};

}  // namespace test_engine
