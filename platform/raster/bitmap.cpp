/*
 * Builds pixel buffers and moves them to and from PNG files with libpng. Writing converts one row
 * at a time in encode() and goes to a temporary file, which replaces the target only after it was
 * written and closed without error. Reading uses libpng's simplified interface and decodes
 * straight into the new bitmap's pixels.
 */
#include "platform/raster/bitmap.h"

#include <png.h>

#include <bit>
#include <cstdio>
#include <vector>

namespace platform {

// A negative side becomes 0 before the sides are multiplied, so it cannot turn into a huge
// unsigned count. The buffer size uses width_ and height_, so they must stay declared before
// pixels_.
Bitmap::Bitmap(int width, int height, std::uint32_t fill)
    : width_(width > 0 ? width : 0),
      height_(height > 0 ? height : 0),
      pixels_(static_cast<std::size_t>(width_) * height_, fill) {}

namespace {

// libpng reports errors by longjmp; nothing here lives across the jump but the handles.
bool encode(FILE* f, const Bitmap& bitmap, std::vector<png_byte>& line) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // setjmp() returns 0 at first; a later libpng error comes back here with another value, and the
  // handles are freed. The row buffer belongs to the caller, so the jump skips no destructor.
  if (!info || setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(bitmap.width()),
               static_cast<png_uint_32>(bitmap.height()), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < bitmap.height(); ++y) {
    const std::uint32_t* src = bitmap.row(y);
    for (int x = 0; x < bitmap.width(); ++x) {
      // The casts keep the low 8 bits: 0x00123456 is stored as 0x12, 0x34, 0x56.
      line[x * 3 + 0] = static_cast<png_byte>(src[x] >> 16);
      line[x * 3 + 1] = static_cast<png_byte>(src[x] >> 8);
      line[x * 3 + 2] = static_cast<png_byte>(src[x]);
    }
    png_write_row(png, line.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool write_png(const Bitmap& bitmap, const std::string& path) {
  if (bitmap.empty()) return false;
  std::string temp = path + ".tmp";
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return false;
  std::vector<png_byte> line(static_cast<std::size_t>(bitmap.width()) * 3);
  bool ok = encode(f, bitmap, line);
  // The file is closed even when encoding failed, and a failed close counts as a failed write,
  // since buffered data may reach the disk only then.
  ok = (std::fclose(f) == 0) && ok;
  if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(temp.c_str());
  return ok;
}

Bitmap read_png(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  // Bounded so a forged header cannot ask for an absurd buffer.
  constexpr png_uint_32 kMaxSide = 16384;
  if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide) {
    png_image_free(&image);
    return {};
  }
  // 0x00RRGGBB on a little-endian machine is the byte order B, G, R, then the byte we clear.
  static_assert(std::endian::native == std::endian::little);
  image.format = PNG_FORMAT_BGRA;
  Bitmap bitmap(static_cast<int>(image.width), static_cast<int>(image.height));
  // A row stride of 0 means rows without padding, which is how Bitmap stores them.
  if (!png_image_finish_read(&image, nullptr, bitmap.pixels().data(), 0, nullptr)) {
    png_image_free(&image);
    return {};
  }
  for (std::uint32_t& p : bitmap.pixels()) p &= 0x00FFFFFFu;
  return bitmap;
}

}  // namespace platform
