// Decoding is SDL's: it reads every depth the skins use, 1-bit masks included, and needs no video
// subsystem.
#include "platform/raster/bmp.h"

#include <SDL.h>

#include <cstring>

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

}  // namespace

std::optional<Bitmap> decode_bmp(const void* data, std::size_t size) {
  if (!data || size == 0 || size > 0x7FFFFFFF) return std::nullopt;
  return from_stream(SDL_RWFromConstMem(data, static_cast<int>(size)));
}

std::optional<Bitmap> load_bmp(const std::string& path) {
  return from_stream(SDL_RWFromFile(path.c_str(), "rb"));
}

}  // namespace platform
