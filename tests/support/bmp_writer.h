// Writes small BMP files for tests: palette files of 1, 4 and 8 bits and direct 24- and 32-bit
// files, bottom-up (the usual layout) or top-down.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/raster/bitmap.h"

namespace test_bmp {

inline void put16(std::vector<std::uint8_t>& b, unsigned v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

// `values` are palette indices (bits 1, 4, 8) or 0x00RRGGBB pixels (24, 32), rows top first.
inline std::vector<std::uint8_t> encode(int width, int height, int bits,
                                        const std::vector<std::uint32_t>& palette,
                                        const std::vector<std::uint32_t>& values,
                                        bool top_down = false) {
  const int stride = (width * bits + 31) / 32 * 4;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(stride) * height);
  for (int y = 0; y < height; ++y) {
    const int row = top_down ? y : height - 1 - y;
    std::uint8_t* out = pixels.data() + static_cast<std::size_t>(row) * stride;
    for (int x = 0; x < width; ++x) {
      const std::uint32_t v = values[static_cast<std::size_t>(y) * width + x];
      switch (bits) {
        case 1:
          if (v) out[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
          break;
        case 4:
          out[x / 2] |= static_cast<std::uint8_t>(x % 2 ? v : v << 4);
          break;
        case 8:
          out[x] = static_cast<std::uint8_t>(v);
          break;
        case 24:
          out[3 * x] = static_cast<std::uint8_t>(v);
          out[3 * x + 1] = static_cast<std::uint8_t>(v >> 8);
          out[3 * x + 2] = static_cast<std::uint8_t>(v >> 16);
          break;
        case 32:
          out[4 * x] = static_cast<std::uint8_t>(v);
          out[4 * x + 1] = static_cast<std::uint8_t>(v >> 8);
          out[4 * x + 2] = static_cast<std::uint8_t>(v >> 16);
          out[4 * x + 3] = 0;
          break;
      }
    }
  }
  const std::uint32_t offset = 14 + 40 + static_cast<std::uint32_t>(palette.size()) * 4;
  std::vector<std::uint8_t> b;
  b.push_back('B');
  b.push_back('M');
  put32(b, offset + static_cast<std::uint32_t>(pixels.size()));  // file size
  put32(b, 0);                                                   // reserved
  put32(b, offset);                                              // pixel data offset
  put32(b, 40);                                                  // info header size
  put32(b, static_cast<std::uint32_t>(width));
  put32(b, static_cast<std::uint32_t>(top_down ? -height : height));
  put16(b, 1);                                          // planes
  put16(b, static_cast<unsigned>(bits));                // bits per pixel
  put32(b, 0);                                          // no compression
  put32(b, static_cast<std::uint32_t>(pixels.size()));  // image size
  put32(b, 2835);                                       // 72 dpi
  put32(b, 2835);
  put32(b, static_cast<std::uint32_t>(palette.size()));  // colours used
  put32(b, 0);                                           // important colours
  for (std::uint32_t c : palette) put32(b, c);           // 0x00RRGGBB = B, G, R, 0
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

inline void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A colour bitmap as a 24-bit file.
inline void write_color(const std::string& path, const platform::Bitmap& b) {
  write_file(path, encode(b.width(), b.height(), 24, {}, b.pixels()));
}

// A 1-bit mask: nonzero pixels white (opaque), zero black.
inline void write_mask1(const std::string& path, int w, int h,
                        const std::vector<std::uint32_t>& v) {
  std::vector<std::uint32_t> idx(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) idx[i] = v[i] ? 1 : 0;
  write_file(path, encode(w, h, 1, {0x000000, 0xFFFFFF}, idx));
}

// An 8-bit grey alpha mask of levels 0..255.
inline void write_mask8(const std::string& path, int w, int h,
                        const std::vector<std::uint32_t>& v) {
  std::vector<std::uint32_t> grey(256);
  for (std::uint32_t i = 0; i < 256; ++i) grey[i] = i * 0x010101u;
  write_file(path, encode(w, h, 8, grey, v));
}

}  // namespace test_bmp
