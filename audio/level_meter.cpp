/*
 * Hands each block on as it came, an empty one too.
 */
#include "audio/level_meter.h"

namespace audio {

LevelMeter::~LevelMeter() = default;

PCMData LevelMeter::process(const PCMData& block) {
  return block;
}

}  // namespace audio
