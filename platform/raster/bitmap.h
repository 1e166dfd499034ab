// A 32-bit pixel bitmap: the surface every window's backing store, memory bitmap and screen uses.
// Pixels are 0x00RRGGBB, rows top to bottom without padding.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class Bitmap {
 public:
  Bitmap() = default;
  Bitmap(int width, int height, std::uint32_t fill = 0);

  int width() const { return width_; }
  int height() const { return height_; }
  bool empty() const { return width_ <= 0 || height_ <= 0; }

  std::uint32_t* row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
  const std::uint32_t* row(int y) const {
    return pixels_.data() + static_cast<std::size_t>(y) * width_;
  }
  std::uint32_t pixel(int x, int y) const { return row(y)[x]; }
  void set_pixel(int x, int y, std::uint32_t c) { row(y)[x] = c; }
  std::vector<std::uint32_t>& pixels() { return pixels_; }
  const std::vector<std::uint32_t>& pixels() const { return pixels_; }

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint32_t> pixels_;
};

// Writes the bitmap as an 8-bit RGB PNG. False (and nothing half-written left at `path`) when it
// cannot be written.
bool write_png(const Bitmap& bitmap, const std::string& path);

// Reads a PNG of any colour type (alpha dropped). An empty bitmap when it cannot be read.
Bitmap read_png(const std::string& path);

}  // namespace platform
