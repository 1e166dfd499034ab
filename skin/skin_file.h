// Reading a skin image from disk: the first entry with the extension ".skin" (any letter case)
// of a stored zip archive at the path, or else the plain file. UI thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace liba {
class ResourceReader;
}

namespace zazaviz {

// Reads `wanted` bytes into `out`, as many reads as it takes, and keeps what arrived; returns how
// many that was (0, with `out` empty, when the memory for `wanted` bytes cannot be had).
std::int32_t read_fully(liba::ResourceReader& in, std::vector<std::uint8_t>& out,
                        std::int32_t wanted);

enum class SkinRead { kWhole, kHeader };

// The largest skin image read whole: the shipped ones are under 20 KB (their pictures are files
// of their own). A larger file or archive entry is refused before anything is read.
inline constexpr std::int32_t kMaxSkinBytes = 8 << 20;

struct SkinBytes {
  std::vector<std::uint8_t> bytes;
  bool from_archive = false;
  bool short_read = false;  // fewer bytes arrived than the entry or file holds
  bool too_large = false;   // above kMaxSkinBytes: nothing read (short_read is set too)
};

// Whether an archive entry name has the extension "skin": the text after the last ".", when that
// "." comes after the last "/" and "\", compared without regard to ASCII case.
bool has_skin_extension(const std::u16string& name);

// Reads the skin image at `path`: whole, or its first 540 bytes.
SkinBytes read_skin_bytes(const std::u16string& path, SkinRead what);

}  // namespace zazaviz
