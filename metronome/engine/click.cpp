/*
 * Builds the fixed-length clicks from a reader, from another click or from nothing. The functions
 * that make a new buffer write all 8820 of its bytes themselves, by copying, halving or clearing.
 * softer_click passes its input through exact_click first, so its loop can index the bytes without
 * a length check.
 */
#include "metronome/engine/click.h"

#include <cstring>

#include "metronome/engine/beat_engine.h"

namespace {

audio::PCMData new_click() {
  return audio::PCMData(liba::SharedBuffer(BeatEngine::click_bytes), 1, 16,
                        BeatEngine::sample_rate);
}

}  // namespace

audio::PCMData silent_click() {
  audio::PCMData click = new_click();
  std::memset(click.data.writable(), 0, BeatEngine::click_bytes);
  return click;
}

audio::PCMData fill_click(audio::Provider<audio::PCMData>* reader) {
  audio::PCMData click = new_click();
  std::uint32_t filled = 0;
  while (reader && filled < BeatEngine::click_bytes) {
    const audio::PCMData block = reader->get_data(BeatEngine::click_frames);
    if (block.empty()) break;
    filled += click.data.copy_in(filled, block.data);
  }
  // Also covers a null reader or one with no data, where filled is still 0. After 6000 bytes read,
  // the last 2820 are cleared.
  std::memset(click.data.writable() + filled, 0, BeatEngine::click_bytes - filled);
  return click;
}

audio::PCMData exact_click(const audio::PCMData& click) {
  audio::PCMData out = click;
  out.channels = 1;
  out.bits_per_sample = 16;
  out.samples_per_second = BeatEngine::sample_rate;
  if (click.data.length() >= BeatEngine::click_bytes) {
    out.data = click.data.slice(0, BeatEngine::click_bytes);
    return out;
  }
  out.data = liba::SharedBuffer(BeatEngine::click_bytes);
  std::memset(out.data.writable(), 0, BeatEngine::click_bytes);
  out.data.copy_in(0, click.data);
  return out;
}

audio::PCMData softer_click(const audio::PCMData& normal) {
  const audio::PCMData exact = exact_click(normal);
  audio::PCMData out = new_click();
  const std::uint8_t* from = exact.data.data();
  std::uint8_t* to = out.data.writable();
  for (std::int32_t i = 0; i < BeatEngine::click_frames; ++i) {
    // Samples lie low byte first, and the cast restores the sign before the division: FD FF is -3,
    // halved to -1 and written as FF FF.
    const auto v = static_cast<std::int16_t>(from[2 * i] | from[2 * i + 1] << 8);
    const auto half = static_cast<std::uint16_t>(v / 2);
    to[2 * i] = static_cast<std::uint8_t>(half);
    to[2 * i + 1] = static_cast<std::uint8_t>(half >> 8);
  }
  return out;
}
