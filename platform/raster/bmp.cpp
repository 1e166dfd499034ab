// Decoding is SDL's: it reads every depth the skins use, 1-bit masks included, and needs no video
// subsystem.
#include "platform/raster/bmp.h"

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace platform {

namespace {

std::optional<Bitmap> from_stream(SDL_RWops* rw) {
  if (!rw) return std::nullopt;
  SDL_Surface* loaded = SDL_LoadBMP_RW(rw, 1);
  if (!loaded) return std::nullopt;
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  if (!argb) return std::nullopt;
  std::optional<Bitmap> result;
  if (argb->w > 0 && argb->h > 0 && SDL_LockSurface(argb) == 0) {
    result.emplace(argb->w, argb->h);
    for (int y = 0; y < argb->h; ++y) {
      const auto* s = reinterpret_cast<const std::uint32_t*>(
          static_cast<const char*>(argb->pixels) + static_cast<std::ptrdiff_t>(y) * argb->pitch);
      std::uint32_t* d = result->row(y);
      // The file's alpha (32-bit files) is not ours: surfaces carry colour only.
      for (int x = 0; x < argb->w; ++x) d[x] = s[x] & 0x00FFFFFFu;
    }
    SDL_UnlockSurface(argb);
  }
  SDL_FreeSurface(argb);
  return result;
}

std::uint32_t le(const unsigned char* p, int n) {
  std::uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

// The decoder sizes its surface from the header alone; a header that promises more pixels than
// the file holds, or an absurd size, is refused before it gets that far.
bool plausible(const unsigned char* b, std::size_t size) {
  if (size < 26 || b[0] != 'B' || b[1] != 'M') return false;
  const std::uint32_t offset = le(b + 10, 4);
  const std::uint32_t header = le(b + 14, 4);
  long long w, h;
  std::uint32_t bits, compression = 0;
  if (header == 12) {  // the old core header: 16-bit sizes
    w = le(b + 18, 2);
    h = le(b + 20, 2);
    bits = le(b + 24, 2);
  } else {
    if (size < 34) return false;
    w = static_cast<std::int32_t>(le(b + 18, 4));
    h = static_cast<std::int32_t>(le(b + 22, 4));
    bits = le(b + 28, 2);
    compression = le(b + 30, 4);
  }
  if (h < 0) h = -h;
  if (w <= 0 || h <= 0 || w * h > kMaxDecodedPixels) return false;
  const bool uncompressed = compression == 0 || compression == 3 || compression == 6;
  if (uncompressed && bits > 0 && bits <= 32) {
    const long long stride = (w * bits + 31) / 32 * 4;
    if (offset > size || stride * h > static_cast<long long>(size - offset)) return false;
  }
  // Run-length data: two bytes paint at most 255 pixels, so the data bounds the picture. Skips
  // and an early end of the bitmap could leave more blank, but no picture a skin uses.
  if (compression == 1 || compression == 2) {
    if (offset > size || w * h > kRlePixelsPerByte * static_cast<long long>(size - offset))
      return false;
  }
  return true;
}

}  // namespace

std::optional<Bitmap> decode_bmp(const void* data, std::size_t size) {
  if (!data || size == 0 || size > 0x7FFFFFFF) return std::nullopt;
  if (!plausible(static_cast<const unsigned char*>(data), size)) return std::nullopt;
  return from_stream(SDL_RWFromConstMem(data, static_cast<int>(size)));
}

std::optional<Bitmap> load_bmp(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  std::vector<unsigned char> bytes;
  unsigned char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
    bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(f);
  return decode_bmp(bytes.data(), bytes.size());
}

}  // namespace platform
