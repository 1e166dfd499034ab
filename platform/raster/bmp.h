// BMP files (1, 4, 8, 24 and 32 bits per pixel, palettes, bottom-up or top-down) decoded into
// 32-bit bitmaps of 0x00RRGGBB pixels. A 1-bit mask comes out black (0x000000) and white
// (0xFFFFFF) as its palette says; an 8-bit grey mask keeps its levels.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/raster/bitmap.h"

namespace platform {

// Larger pictures are refused (a skin's bitmaps are a few hundred pixels across).
constexpr long long kMaxDecodedPixels = 16LL * 1024 * 1024;
// A run-length file may decode to at most this many pixels per byte of its pixel data (a run of
// two bytes paints up to 255); one that claims more is refused.
constexpr long long kRlePixelsPerByte = 128;

// Nothing when the bytes are not a BMP file this decoder reads, or when the header promises more
// pixel data than the file holds (for run-length files: more pixels than the data can paint).
std::optional<Bitmap> decode_bmp(const void* data, std::size_t size);
// Reads and decodes the file at a host path (UTF-8); nothing when it is missing or unreadable.
std::optional<Bitmap> load_bmp(const std::string& path);

// What a surface's bitmap reports of its format: every surface here is one plane of 32 bits.
constexpr int kBitmapBitsPerPixel = 32;
constexpr int kBitmapPlanes = 1;

}  // namespace platform
