/*
 * Streams samples to disk behind a header that is rewritten once their number is known. The calls
 * run open(), write() as often as needed, then close(). The first failure is remembered and stops
 * later writes and the header's completion, but the file handle is still released.
 */
#include "platform/audio/wav_writer.h"

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

// Low byte first, whatever the host's byte order: put32 stores 0x12345678 as 78 56 34 12.
void put16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::uint8_t* p, std::uint32_t v) {
  put16(p, v & 0xFFFFu);
  put16(p + 2, v >> 16);
}

}  // namespace

std::array<std::uint8_t, kWavHeaderBytes> wav_header(const WavFormat& format,
                                                     std::uint32_t data_bytes) {
  std::array<std::uint8_t, kWavHeaderBytes> h{};
  std::uint8_t* p = h.data();
  // With 3 data bytes the RIFF size counts the pad byte and becomes 40, while the data chunk still
  // declares 3.
  const std::uint32_t padded = data_bytes + (data_bytes & 1u);
  std::memcpy(p + 0, "RIFF", 4);
  put32(p + 4, 36 + padded);  // everything after this field
  std::memcpy(p + 8, "WAVE", 4);
  std::memcpy(p + 12, "fmt ", 4);
  put32(p + 16, 16);  // fmt chunk size
  put16(p + 20, 1);   // format tag: PCM
  put16(p + 22, format.channels);
  put32(p + 24, format.samples_per_second);
  put32(p + 28, format.samples_per_second * format.block_align());  // bytes per second
  put16(p + 32, format.block_align());
  put16(p + 34, format.bits_per_sample);
  std::memcpy(p + 36, "data", 4);
  put32(p + 40, data_bytes);
  return h;
}

WavWriter::~WavWriter() {
  close();
}

void WavWriter::fail(const char* reason) {
  if (failure.empty()) failure = path_ + ": " + reason;
}

bool WavWriter::open(const std::string& path, const WavFormat& format) {
  close();
  path_ = path;
  format_ = format;
  written = 0;
  failure.clear();
  file = std::fopen(path.c_str(), "wb");
  if (!file) {
    fail(std::strerror(errno));
    return false;
  }
  const auto header = wav_header(format_, 0);
  if (std::fwrite(header.data(), 1, header.size(), file) != header.size()) {
    // The reason is read before fclose(), which may change errno.
    fail(std::strerror(errno));
    std::fclose(file);
    file = nullptr;
    return false;
  }
  return true;
}

bool WavWriter::write(const void* bytes, std::size_t n) {
  if (!file) {
    fail("not open");
    return false;
  }
  if (!failure.empty()) return false;
  // written stays within the limit, so this subtraction cannot wrap, whereas written + n could.
  if (n > kWavMaxDataBytes - written) {
    fail("too much audio for a WAV file");
    return false;
  }
  if (n != 0 && std::fwrite(bytes, 1, n, file) != n) {
    fail(std::strerror(errno));
    return false;
  }
  written += static_cast<std::uint32_t>(n);
  return true;
}

bool WavWriter::close() {
  if (!file) return failure.empty();
  if (failure.empty()) {
    const auto header = wav_header(format_, written);
    const std::uint8_t pad = 0;
    // The pad byte goes out while the file position is still at the end, before the seek back to
    // the header.
    if ((written & 1u) && std::fwrite(&pad, 1, 1, file) != 1) fail(std::strerror(errno));
    if (failure.empty() && (std::fseek(file, 0, SEEK_SET) != 0 ||
                            std::fwrite(header.data(), 1, header.size(), file) != header.size()))
      fail(std::strerror(errno));
    if (failure.empty() && std::fflush(file) != 0) fail(std::strerror(errno));
  }
  // Runs after a failure too, and can itself report a late write error.
  if (std::fclose(file) != 0) fail(std::strerror(errno));
  file = nullptr;
  return failure.empty();
}

}  // namespace platform
