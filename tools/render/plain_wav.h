// Click files for the renderer, until it reads them with the audio subsystem's WAV reader: only
// files with the plain 44-byte PCM header (RIFF, a 16-byte "fmt " chunk, then "data") of 16-bit
// mono 44100 Hz are taken. Only the first 0.1 s of samples is read, as that is all a click keeps.
#pragma once

#include <cstdint>
#include <string>

#include "audio/pcm_data.h"
#include "audio/pipeline.h"

namespace render {

// Hands out a file's sample bytes in blocks, as a reader does, then empty blocks.
class PlainWavReader : public audio::Provider<audio::PCMData> {
 public:
  // False with `error` set when the file cannot be read or has another header.
  bool open(const std::string& path, std::string& error);
  audio::PCMData get_data(int frames) override;

 private:
  audio::PCMData samples;
  std::uint32_t position = 0;
};

}  // namespace render
