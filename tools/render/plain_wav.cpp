/*
 * Loads the start of a strictly checked WAV file into memory and hands it out as mono 16-bit
 * blocks. A successful open fills the buffer and rewinds; get_data then slices from the read
 * position until the blocks come out empty.
 */
#include "tools/render/plain_wav.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "metronome/beat_engine.h"

namespace render {
namespace {

// Low byte first whatever the host order: the bytes 44 AC give 0xAC44, which is 44100.
std::uint32_t u16(const unsigned char* p) {
  return p[0] | p[1] << 8u;
}
std::uint32_t u32(const unsigned char* p) {
  return u16(p) | u16(p + 2) << 16u;
}

}  // namespace

bool PlainWavReader::open(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read '" + path + "': " + std::strerror(errno);
    return false;
  }
  unsigned char h[44];
  in.read(reinterpret_cast<char*>(h), sizeof h);
  const bool plain = in.gcount() == sizeof h && std::memcmp(h, "RIFF", 4) == 0 &&
                     std::memcmp(h + 8, "WAVEfmt ", 8) == 0 && u32(h + 16) == 16 &&
                     u16(h + 20) == 1 && u16(h + 22) == 1 && u32(h + 24) == 44100 &&
                     u16(h + 32) == 2 && u16(h + 34) == 16 && std::memcmp(h + 36, "data", 4) == 0;
  if (!plain) {
    error = "'" + path + "' is not a plain PCM WAV file (44-byte header, 16-bit mono 44100 Hz)";
    return false;
  }
  // The header's size is only a wish: it is capped to the stack buffer, so the read cannot overrun
  // it.
  std::uint32_t wanted = u32(h + 40);
  if (wanted > BeatEngine::click_bytes) wanted = BeatEngine::click_bytes;
  char bytes[BeatEngine::click_bytes];
  in.read(bytes, wanted);
  const auto got = static_cast<std::uint32_t>(in.gcount());  // a short file gives what it has
  samples = audio::PCMData(liba::SharedBuffer(bytes, got), 1, 16, 44100);
  position = 0;
  return true;
}

audio::PCMData PlainWavReader::get_data(int frames) {
  if (frames < 0) frames = 0;
  // Two bytes a frame: 100 frames ask for 200 bytes, and with 120 left the block holds 120.
  std::uint32_t n = static_cast<std::uint32_t>(frames) * 2;
  const std::uint32_t left = samples.data.length() - position;
  if (n > left) n = left;
  audio::PCMData block(samples.data.slice(position, n), 1, 16, 44100);
  position += n;
  return block;
}

}  // namespace render
