// The chain's middle stage between the beat engine and the PCM player: passes every block
// through unchanged.
//
// Threads: get_data runs on the player's thread with the player's lock held, and takes the
// meter's own lock (its consumer mutex) while it pulls from the engine. The main thread takes
// that lock through attach() when it links or unlinks the engine.
#pragma once

#include "audio/pcm_data.h"
#include "audio/pipeline.h"

namespace audio {

class LevelMeter : public Processor<PCMData, PCMData> {
 public:
  ~LevelMeter() override;
  // Returns the block it is given: samples are shared, never copied.
  PCMData process(const PCMData& block) override;
};

}  // namespace audio
