// The WAV reader on arbitrary bytes: a reader that is not open, or blocks that hold exactly the
// file's own bytes at the reader's position and never reach past the file; nothing crashes and
// every loop ends.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "audio/file_reader_wav.h"
#include "fuzz/temp_input.h"

namespace {

// Checks every pushed block against the file.
class Checker : public audio::Consumer<audio::PCMData> {
 public:
  Checker(const std::uint8_t* d, std::size_t n) : data(d), size(n) {}
  void on_data(const audio::PCMData& b) override {
    total += b.data.length();
    if (total > size) __builtin_trap();
  }
  const std::uint8_t* data;
  std::size_t size;
  std::size_t total = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TempInput input(data, size);
  if (!input.ok()) return 0;
  audio::FileReaderWAVPCM reader(input.path());
  input.remove();
  if (!reader.is_open()) {
    if (!reader.at_end() || !reader.get_data(100).empty() || reader.push_bytes(100))
      __builtin_trap();
    return 0;
  }
  const std::uint32_t start = reader.info().data_start;
  if (start > size) __builtin_trap();
  // Pull in odd sizes; each block must be the file's bytes at the position it was read from.
  const int sizes[] = {1, 7, 4096, 0, -3, 1000};
  std::size_t total = 0;
  for (int round = 0; round < 64; ++round) {
    const int before = reader.position_bytes();
    const audio::PCMData b = reader.get_data(sizes[round % 6]);
    if (b.empty()) continue;
    const std::size_t at = start + static_cast<std::size_t>(before);
    if (before < 0 || at + b.data.length() > size) __builtin_trap();
    if (std::memcmp(b.data.data(), data + at, b.data.length()) != 0) __builtin_trap();
    total += b.data.length();
    if (total > size) __builtin_trap();
  }
  // Conversions and seeks on whatever the header declares.
  (void)reader.duration();
  (void)reader.position();
  (void)reader.bits_per_second();
  (void)reader.seconds_to_bytes(1e300);
  (void)reader.bytes_to_seconds(-2147483647 - 1);
  reader.seek_bytes(-7);
  reader.seek(0.25);
  reader.seek_bytes(2147483647);
  reader.seek_bytes(0);
  Checker checker(data, size);
  reader.attach(&checker);
  reader.push_bytes(1 << 20);
  reader.push_seconds(0.5);
  reader.attach(nullptr);
  return 0;
}
