#include "foundation/liba/zip_file.h"

#include <algorithm>
#include <vector>

#include "platform/core/text.h"

namespace liba {
namespace {

// Little-endian numbers assembled byte by byte; a short read gives 0.
std::uint32_t read_u32(os::File& f) {
  unsigned char b[4];
  if (f.read(b, 4) != 4) return 0;
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

std::uint16_t read_u16(os::File& f) {
  unsigned char b[2];
  if (f.read(b, 2) != 2) return 0;
  return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

}  // namespace

ZipFile::ZipFile(const std::u16string& path) : file(path, 0) {}

std::int32_t ZipFile::left() const {
  const std::int64_t n = static_cast<std::int64_t>(entry_size) - entry_pos;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(n, 0, INT32_MAX));
}

std::u16string ZipFile::next_entry() {
  // An offset past what a position can hold is no header of this archive.
  if (next_header > static_cast<std::uint32_t>(INT32_MAX) ||
      !file.seek(static_cast<std::int32_t>(next_header)))
    return {};
  unsigned char signature[4];
  if (file.read(signature, 4) != 4 || signature[0] != 0x50 || signature[1] != 0x4B ||
      signature[2] != 0x03 || signature[3] != 0x04)
    return {};
  if (file.skip(14) != 14) return {};  // version, flags, method, time, date, CRC-32
  const std::uint32_t compressed = read_u32(file);
  const std::uint32_t uncompressed = read_u32(file);
  const std::uint16_t name_length = read_u16(file);
  const std::uint16_t extra_length = read_u16(file);
  std::vector<char> name(name_length + 1u, 0);
  if (file.read(name.data(), name_length) != name_length) return {};
  name[name_length] = 0;
  if (file.skip(extra_length) != extra_length) return {};
  if (compressed != uncompressed) return {};
  const std::int32_t start = file.tell();
  entry_start = static_cast<std::uint32_t>(start);
  entry_size = uncompressed;
  entry_pos = 0;
  next_header = entry_start + entry_size;
  // A size that runs past what a position can hold leaves next_header unusable: the next call
  // ends the walk.
  if (static_cast<std::uint64_t>(entry_start) + entry_size > static_cast<std::uint64_t>(INT32_MAX))
    next_header = UINT32_MAX;
  return platform::utf8_to_utf16(name.data());
}

std::int32_t ZipFile::read(void* buffer, std::int32_t count) {
  const std::int32_t n = std::min(count, left());
  if (n <= 0) return 0;
  const std::int32_t got = file.read(buffer, n);
  entry_pos += got;
  return got;
}

std::int32_t ZipFile::skip(std::int32_t count) {
  const std::int32_t n = std::min(count, left());
  if (n == 0) return 0;
  // A negative count moves back, but never before the entry's first byte.
  const std::int32_t moved = file.skip(std::max(n, -entry_pos));
  entry_pos += moved;
  return moved;
}

std::int32_t ZipFile::size() {
  return static_cast<std::int32_t>(std::min<std::uint32_t>(entry_size, INT32_MAX));
}

// A position before the entry or past what the archive can address is refused and changes
// nothing, so reading never leaves the entry.
bool ZipFile::seek(std::int32_t position) {
  const std::int64_t at = static_cast<std::int64_t>(entry_start) + position;
  if (position < 0 || at > INT32_MAX) return false;
  entry_pos = position;
  return file.seek(static_cast<std::int32_t>(at));
}

std::int32_t ZipFile::tell() {
  return entry_pos;
}

std::int32_t ZipFile::write(const void*, std::int32_t) {
  return 0;
}

std::uint32_t ZipFile::entry_offset() {
  return entry_start;
}

}  // namespace liba
