/*
 * Counts whole frames by integer division: 10 bytes of 4-byte frames give 2.
 */
#include "audio/pcm_data.h"

namespace audio {

std::int32_t PCMData::frames() const {
  const std::int32_t size = frame_size();
  if (size <= 0 || data.length() == 0) return 0;
  return static_cast<std::int32_t>(data.length() / static_cast<std::uint32_t>(size));
}

}  // namespace audio
