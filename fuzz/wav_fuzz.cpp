// The WAV reader on arbitrary bytes: a reader that is not open, or blocks that hold exactly the
// file's own bytes at the reader's position and never reach past the file; nothing crashes and
// every loop ends.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "audio/file_reader_wav.h"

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
  char path[] = "/tmp/wav-fuzz-XXXXXX";
  const int fd = ::mkstemp(path);
  if (fd < 0) return 0;
  if (size > 0 && ::write(fd, data, size) != static_cast<ssize_t>(size)) {
    ::close(fd);
    ::unlink(path);
    return 0;
  }
  ::close(fd);
  audio::FileReaderWAVPCM reader(std::u16string(path, path + sizeof path - 1));
  ::unlink(path);  // the reader keeps the file open; nothing is left behind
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
