/*
 * Adapts the foundation layer's log, fatal error routine and file access to the string and bitmap
 * types that drawing uses.
 */
#include "canvas/canvas_env.h"

#include <new>
#include <string>
#include <vector>

#include "foundation/os/file.h"
#include "foundation/os/log.h"
#include "platform/raster/bmp.h"

namespace zazaviz::canvas_env {

void log(std::u16string_view text) {
  os::get_log().write(text.data(), text.data() + text.size());
}

void fatal_error(std::u16string_view place, std::u16string_view text) {
  os::fatal_error(std::u16string(place), std::u16string(text));
}

std::optional<platform::Bitmap> load_bitmap(const std::u16string& path) {
  os::File file(path, 0);
  const std::int32_t size = file.size();
  // The size is signed: a negative one must be rejected before the cast below turns it into a huge
  // count.
  if (!file.healthy() || size <= 0) return std::nullopt;
  std::vector<unsigned char> bytes;
  try {
    bytes.resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    return std::nullopt;  // a picture too large for the memory left is one that did not load
  }
  // A short read counts as failure, so the decoder is not given the zeros resize left.
  if (file.read(bytes.data(), size) != size) return std::nullopt;
  return platform::decode_bmp(bytes.data(), bytes.size());
}

}  // namespace zazaviz::canvas_env
