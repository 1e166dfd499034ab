// A block of interleaved PCM frames and its format, held and passed by value.
//
// Copies share the sample bytes (see liba::SharedBuffer). A block whose data has length 0 is
// empty, whatever its format fields hold; the block made when nothing is attached has all three
// format fields 0.
#pragma once

#include <cstdint>

#include "foundation/liba/shared_buffer.h"

namespace audio {

struct PCMData {
  liba::SharedBuffer data;  // whole frames, channels interleaved, little-endian
  std::int32_t channels = 0;
  std::int32_t bits_per_sample = 0;  // 8 (unsigned, 128 is zero) or 16 (signed)
  std::int32_t samples_per_second = 0;

  PCMData() = default;
  PCMData(liba::SharedBuffer bytes, std::int32_t channel_count, std::int32_t bits,
          std::int32_t rate)
      : data(bytes), channels(channel_count), bits_per_sample(bits), samples_per_second(rate) {}

  // Bytes per frame: one sample per channel, each rounded up to whole bytes.
  std::int32_t frame_size() const { return channels * ((bits_per_sample + 7) / 8); }
  // Whole frames in the block; 0 when empty or when the frame size is 0.
  std::int32_t frames() const;
  bool empty() const { return data.length() == 0; }
};

// The block alignment of a format: (channels * bits) / 8. The bytes of n frames are n times it.
constexpr std::int32_t block_align(std::int32_t channels, std::int32_t bits_per_sample) {
  return channels * bits_per_sample / 8;
}

}  // namespace audio
