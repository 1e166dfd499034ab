// BMP decoding and the raster operations over what it decodes. The input is 12 bytes of block
// copy parameters followed by a BMP file; nothing may read or write outside its bitmaps.
#include <cstddef>
#include <cstdint>

#include "platform/raster/bmp.h"
#include "platform/raster/raster.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 12) return 0;
  // Signed positions and sizes around the 32 x 32 destination, so every edge case is reachable.
  const auto p = [data](int i) { return static_cast<int>(static_cast<std::int8_t>(data[i])); };
  auto bitmap = platform::decode_bmp(data + 12, size - 12);
  if (!bitmap || static_cast<long long>(bitmap->width()) * bitmap->height() > 1 << 20) return 0;
  platform::Bitmap dst(32, 32);
  const platform::Rect clip{p(0) / 4, p(1) / 4, 32 + p(2) / 4, 32 + p(3) / 4};
  const auto rop = static_cast<platform::Rop>(data[11] % 3);
  platform::blit(dst, clip, p(4), p(5), p(6), p(7), *bitmap, p(8), p(9), rop);
  platform::stretch_blit(dst, clip, p(4), p(5), p(6), p(7), *bitmap, p(8), p(9), p(10), p(6), rop);
  platform::tile_blit(dst, clip, p(4), p(5), p(6), p(7), *bitmap, p(8), p(9), p(10), p(5), rop);
  platform::fill_rect(dst, clip, platform::Rect{p(4), p(5), p(6), p(7)}, 1);
  return static_cast<int>(platform::get_pixel(*bitmap, p(8), p(9)) & 0);
}
