/*
 * Turns a WAV file's header into a record and then serves samples from the file's current
 * position. Construction parses the header once, which on success leaves the position at the first
 * sample; seek_bytes and get_data then move that position, and position_bytes reports it.
 * push_bytes is a loop over get_data, so both share the same limits. Locked methods call one
 * another, which needs the recursive mutex.
 */
#include "audio/file_reader_wav.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace audio {
namespace {

constexpr std::int64_t kIntMax = std::numeric_limits<std::int32_t>::max();

bool read_bytes(liba::ResourceReader& f, std::uint8_t* out, std::int32_t n) {
  return f.read(out, n) == n;
}

bool read_u16(liba::ResourceReader& f, std::uint16_t& v) {
  std::uint8_t b[2];
  if (!read_bytes(f, b, 2)) return false;
  v = static_cast<std::uint16_t>(b[0] | b[1] << 8);
  return true;
}

bool read_u32(liba::ResourceReader& f, std::uint32_t& v) {
  std::uint8_t b[4];
  if (!read_bytes(f, b, 4)) return false;
  v = static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
      static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
  return true;
}

bool read_tag(liba::ResourceReader& f, const char* want) {
  std::uint8_t b[4];
  return read_bytes(f, b, 4) && std::memcmp(b, want, 4) == 0;
}

// A position the file layer can take (signed 32-bit), or false.
bool seek_to(liba::ResourceReader& f, std::int64_t pos) {
  return pos >= 0 && pos <= kIntMax && f.seek(static_cast<std::int32_t>(pos));
}

// Seconds times a rate, truncated towards zero, as an int (out of range: limited; NaN: 0).
std::int64_t frames_of(double seconds, std::uint32_t rate) {
  double f = std::trunc(static_cast<double>(rate) * seconds);
  // Only NaN differs from itself. It has to be caught before the clamp, since converting NaN to an
  // integer is undefined.
  if (!(f == f)) return 0;
  return static_cast<std::int64_t>(
      std::clamp(f, -static_cast<double>(kIntMax), static_cast<double>(kIntMax)));
}

int limit_int(std::int64_t v) {
  return static_cast<int>(std::clamp<std::int64_t>(v, -kIntMax - 1, kIntMax));
}

}  // namespace

bool WAVInfo::check_format(liba::ResourceReader&) {
  return true;
}

bool WAVInfoPCM::check_format(liba::ResourceReader&) {
  return format_tag == 1;
}

FileReaderWAV::FileReaderWAV(const std::u16string& path) : file(path, 0), opened(false) {}

FileReaderWAV::~FileReaderWAV() = default;

bool FileReaderWAV::parse_header(WAVInfo& r) {
  if (!file.healthy()) return false;
  std::uint16_t channels16 = 0, bits16 = 0;
  // Read in file order, stopping at the first failure; "fmt " has to be the first chunk after
  // "WAVE".
  if (!read_tag(file, "RIFF") || !read_u32(file, r.riff_size) || !read_tag(file, "WAVE") ||
      !read_tag(file, "fmt ") || !read_u32(file, r.format_size) || !read_u16(file, r.format_tag) ||
      !read_u16(file, channels16) || !read_u32(file, r.samples_per_second) ||
      !read_u32(file, r.avg_bytes_per_second) || !read_u16(file, r.block_align) ||
      !read_u16(file, bits16))
    return false;
  r.channels = channels16;
  r.bits_per_sample = bits16;
  if (!r.check_format(file)) return false;
  // The format chunk's content starts at 20: 12 bytes of RIFF header, then 8 of chunk id and size.
  // A format_size of 18 leads to 38, past the extra bytes.
  if (!seek_to(file, 20 + static_cast<std::int64_t>(r.format_size))) return false;
  for (;;) {
    std::uint8_t id[4];
    // data_size takes each chunk's size in turn and is the data chunk's once the loop breaks.
    // Every round moves at least 8 bytes forward, so a file without "data" ends in a failure.
    if (!read_bytes(file, id, 4) || !read_u32(file, r.data_size)) return false;
    if (std::memcmp(id, "data", 4) == 0) break;
    // Skipped by the declared size exactly; no pad byte for odd sizes.
    if (!seek_to(file, static_cast<std::int64_t>(file.tell()) + r.data_size)) return false;
  }
  r.data_start = static_cast<std::uint32_t>(file.tell());
  return true;
}

bool FileReaderWAV::is_open() {
  liba::ScopedLock lock(mutex);
  return opened;
}

bool FileReaderWAV::at_end() {
  liba::ScopedLock lock(mutex);
  if (!opened) return true;
  return position_bytes() >= length_bytes();
}

int FileReaderWAV::channels() {
  liba::ScopedLock lock(mutex);
  return static_cast<int>(info().channels);
}

int FileReaderWAV::bits_per_sample() {
  liba::ScopedLock lock(mutex);
  return static_cast<int>(info().bits_per_sample);
}

int FileReaderWAV::samples_per_second() {
  liba::ScopedLock lock(mutex);
  return limit_int(info().samples_per_second);
}

int FileReaderWAV::bits_per_second() {
  liba::ScopedLock lock(mutex);
  // Widened first: 600,000,000 bytes a second times 8 would wrap in 32 bits; here it is limited to
  // 2147483647.
  return limit_int(static_cast<std::int64_t>(info().avg_bytes_per_second) * 8);
}

FileReaderWAVPCM::FileReaderWAVPCM(const std::u16string& path) : FileReaderWAV(path) {
  // Done here, as `record` does not exist yet in the base constructor. A failed parse can leave
  // some fields filled, so `opened` decides.
  opened = parse_header(record);
}

FileReaderWAVPCM::~FileReaderWAVPCM() = default;

const WAVInfo& FileReaderWAVPCM::info() {
  return record;
}

int FileReaderWAVPCM::seconds_to_bytes(double seconds) {
  // Truncated to whole frames before the multiplication: 0.0001 s at 44100 Hz is 4.41 frames, so 4
  // frames, or 16 bytes at block_align 4.
  return limit_int(frames_of(seconds, record.samples_per_second) * record.block_align);
}

double FileReaderWAVPCM::bytes_to_seconds(int bytes) {
  if (record.block_align == 0 || record.samples_per_second == 0) return 0.0;
  return static_cast<double>(bytes) / record.block_align / record.samples_per_second;
}

int FileReaderWAVPCM::length_bytes() {
  liba::ScopedLock lock(mutex);
  return limit_int(record.data_size);
}

int FileReaderWAVPCM::position_bytes() {
  liba::ScopedLock lock(mutex);
  return limit_int(static_cast<std::int64_t>(file.tell()) - record.data_start);
}

void FileReaderWAVPCM::seek_bytes(int bytes) {
  liba::ScopedLock lock(mutex);
  if (record.block_align == 0) return;
  // With block_align 4, 1003 becomes 1000 and -5 becomes -4, which the next line lifts to 0.
  std::int64_t pos = bytes - bytes % record.block_align;  // the remainder takes the sign of bytes
  pos = std::clamp<std::int64_t>(pos, 0, file.size());
  seek_to(file, std::min<std::int64_t>(record.data_start + pos, kIntMax));
}

PCMData FileReaderWAVPCM::get_data(int frames) {
  liba::ScopedLock lock(mutex);
  if (!opened) return PCMData();
  const auto channels = static_cast<std::int32_t>(record.channels);
  const auto bits = static_cast<std::int32_t>(record.bits_per_sample);
  const auto rate = limit_int(record.samples_per_second);
  std::int64_t left = static_cast<std::int64_t>(length_bytes()) - position_bytes();
  // With 4-byte frames, a request for 5000 and 8000 bytes left, n is 8000, or 2000 frames. A
  // position past the data makes `left` negative, which the next check turns into an empty block.
  std::int64_t n =
      std::min<std::int64_t>(static_cast<std::int64_t>(frames) * record.block_align, left);
  if (n <= 0) return PCMData(liba::SharedBuffer(), channels, bits, rate);
  // A read that cannot be complete (the file ends first) is a short read: the position moves to
  // the end and the block is empty, without allocating what a damaged header declares.
  std::int64_t in_file = static_cast<std::int64_t>(file.size()) - file.tell();
  if (n > in_file) {
    seek_to(file, file.size());
    return PCMData();
  }
  liba::SharedBuffer bytes(static_cast<std::uint32_t>(n));
  std::int32_t got = file.read(bytes.writable(), static_cast<std::int32_t>(n));
  if (got != n) return PCMData();
  return PCMData(bytes, channels, bits, rate);
}

bool FileReaderWAVPCM::push_bytes(int bytes) {
  std::int64_t frames;
  {
    // The lock ends with this scope and get_data takes it again for each block, so a seek between
    // two blocks changes what the later ones hold.
    liba::ScopedLock lock(mutex);
    if (!opened || record.block_align == 0) return false;
    frames = bytes / record.block_align;
  }
  while (frames >= 1) {
    PCMData block = get_data(static_cast<int>(std::min<std::int64_t>(frames, 5000)));
    // Also reached when the data ends before the count does: a request longer than what is left
    // pushes the rest and returns false.
    if (block.empty()) return false;
    push(block);
    // Counted by the declared block alignment, which a damaged header may set apart from the
    // channel and bit counts: every block then still brings the count down.
    frames -= block.data.length() / record.block_align;
  }
  return true;
}

bool FileReaderWAVPCM::push_seconds(double seconds) {
  return push_bytes(limit_int(frames_of(seconds, record.samples_per_second) * record.block_align));
}

}  // namespace audio
