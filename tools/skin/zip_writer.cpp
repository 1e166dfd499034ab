// A stored zip archive: local headers with the data, then the central directory.
#include <zlib.h>

#include "tools/skin/skin_source.h"

namespace skintool {

namespace {

// Writes the low byte first and drops everything above bit 15, so 0x0800 becomes 00 08.
void u16(std::vector<std::uint8_t>& o, std::uint32_t v) {
  o.push_back(static_cast<std::uint8_t>(v));
  o.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Low half first keeps the whole value little-endian: 0x04034B50 comes out as 50 4B 03 04, the
// "PK" signature.
void u32(std::vector<std::uint8_t>& o, std::uint32_t v) {
  u16(o, v & 0xFFFF);
  u16(o, v >> 16);
}

}  // namespace

std::vector<std::uint8_t> write_zip(const std::vector<ZipEntry>& entries) {
  std::vector<std::uint8_t> out, central;
  // Year since 1980 sits from bit 9, month from bit 5, day in the low bits: 0, 1, 1 gives 33.
  constexpr std::uint32_t kDosDate = (1 << 5) | 1;  // 1980-01-01, so archives are reproducible
  for (const ZipEntry& e : entries) {
    const auto crc =
        static_cast<std::uint32_t>(crc32(0, e.data.data(), static_cast<uInt>(e.data.size())));
    const auto size = static_cast<std::uint32_t>(e.data.size());
    // Must be taken before the local header is appended, since the central record has to point at
    // that header's signature; the first entry gets 0.
    const auto offset = static_cast<std::uint32_t>(out.size());
    bool ascii = true;
    for (char c : e.name) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    const std::uint32_t flags = ascii ? 0 : 0x0800;  // names in UTF-8
    u32(out, 0x04034B50);
    u16(out, 10);  // version needed: stored
    u16(out, flags);
    u16(out, 0);  // method: stored
    u16(out, 0);  // time
    u16(out, kDosDate);
    u32(out, crc);
    // Compressed and uncompressed size are equal because the data is stored as is.
    u32(out, size);
    u32(out, size);
    u16(out, static_cast<std::uint32_t>(e.name.size()));
    u16(out, 0);
    out.insert(out.end(), e.name.begin(), e.name.end());
    out.insert(out.end(), e.data.begin(), e.data.end());

    // The central record repeats the local header's flags, CRC and sizes, so change both together.
    u32(central, 0x02014B50);
    u16(central, 20);  // made by
    u16(central, 10);
    u16(central, flags);
    u16(central, 0);
    u16(central, 0);
    u16(central, kDosDate);
    u32(central, crc);
    u32(central, size);
    u32(central, size);
    u16(central, static_cast<std::uint32_t>(e.name.size()));
    u16(central, 0);  // extra
    u16(central, 0);  // comment
    u16(central, 0);  // disk
    u16(central, 0);  // internal attributes
    u32(central, 0);  // external attributes
    u32(central, offset);
    central.insert(central.end(), e.name.begin(), e.name.end());
  }
  // Read before the append below; afterwards out.size() would give the directory's end, not its
  // start.
  const auto directory = static_cast<std::uint32_t>(out.size());
  out.insert(out.end(), central.begin(), central.end());
  // With no entries, this 22-byte end record is the whole archive.
  u32(out, 0x06054B50);
  u16(out, 0);
  u16(out, 0);
  u16(out, static_cast<std::uint32_t>(entries.size()));
  u16(out, static_cast<std::uint32_t>(entries.size()));
  u32(out, static_cast<std::uint32_t>(central.size()));
  u32(out, directory);
  u16(out, 0);
  return out;
}

}  // namespace skintool
