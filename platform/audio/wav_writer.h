// Writes a PCM WAV file: the plain 44-byte header (RIFF, a 16-byte "fmt " chunk, "data"), then
// the sample bytes as given. The header is written first with sizes 0 and its two sizes are
// filled in by close(), so a file whose writer did not close reads as holding no samples.
//
// Shared by whatever writes audio to disk (the click-track renderer, the capture backend of the
// wave-out device). One thread at a time; no locking of its own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace platform {

struct WavFormat {
  std::uint16_t channels = 1;
  std::uint16_t bits_per_sample = 16;
  std::uint32_t samples_per_second = 44100;

  std::uint16_t block_align() const {
    return static_cast<std::uint16_t>(channels * bits_per_sample / 8);
  }
};

constexpr std::size_t kWavHeaderBytes = 44;
// The most sample bytes a WAV file can declare (its RIFF size is 32 bits).
constexpr std::uint32_t kWavMaxDataBytes = 0xFFFFFFFFu - 36u - 1u;

// The header of a file holding `data_bytes` bytes of samples (an odd count is padded by one
// byte after the data, as RIFF chunks are).
std::array<std::uint8_t, kWavHeaderBytes> wav_header(const WavFormat& format,
                                                     std::uint32_t data_bytes);

class WavWriter {
 public:
  WavWriter() = default;
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;
  // Closes a file still open (the result is lost: call close() to know it).
  ~WavWriter();

  // Creates or truncates `path` (UTF-8) and writes the header. False, with error() set, when the
  // file cannot be created or written.
  bool open(const std::string& path, const WavFormat& format);
  // Appends sample bytes. False once anything has failed, or when the file would grow past what
  // a WAV header can declare.
  bool write(const void* bytes, std::size_t n);
  // Fills in the header's sizes and closes the file. True when every step since open succeeded.
  bool close();

  bool is_open() const { return file != nullptr; }
  std::uint32_t data_bytes() const { return written; }
  // The first failure since open, as "<path>: <reason>"; empty while all went well.
  const std::string& error() const { return failure; }

 private:
  void fail(const char* reason);

  std::FILE* file = nullptr;
  std::string path_;
  WavFormat format_;
  std::uint32_t written = 0;
  std::string failure;
};

}  // namespace platform
