/*
 * Passes the reader and writer calls on to a platform file and narrows its 64-bit results to 32
 * bits. The constructor makes the one attempt to open the file and records an error when that
 * fails. Later operations ask usable() first, so a recorded error keeps them off the handle. A
 * negative platform result comes back as 0, or false from seek(), without recording an error.
 */
#include "foundation/os/file.h"

#include <limits>

#include "foundation/os/path.h"
#include "platform/core/text.h"
#include "platform/storage/file.h"

namespace os {

struct FileImpl {
  platform::FileHandle handle = platform::kInvalidFile;
};

namespace {

platform::OpenMode open_mode(int mode) {
  switch (mode) {
    case 0:
      return platform::OpenMode::read;
    case 1:
      return platform::OpenMode::write_create;
    case 2:
      return platform::OpenMode::write_append;
    default:
      return platform::OpenMode::read_write;
  }
}

// Callers turn negative values into 0 first, so just the upper end is limited: 3000000000 becomes
// 2147483647, where a plain cast would give -1294967296.
std::int32_t clamp32(std::int64_t v) {
  return v > std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                      : static_cast<std::int32_t>(v);
}

}  // namespace

File::File(const std::u16string& path, int mode) {
  impl->handle = platform::file_open(platform::utf16_to_utf8(expand_path(path)), open_mode(mode));
  if (impl->handle == platform::kInvalidFile) add_error(u"can't open file");
}

File::~File() {
  platform::file_close(impl->handle);
}

std::int32_t File::read(void* buffer, std::int32_t count) {
  if (!usable() || count <= 0) return 0;
  const std::int64_t n = platform::file_read(impl->handle, buffer, count);
  return n < 0 ? 0 : static_cast<std::int32_t>(n);
}

std::int32_t File::write(const void* buffer, std::int32_t count) {
  if (!usable() || count <= 0) return 0;
  const std::int64_t n = platform::file_write(impl->handle, buffer, count);
  return n < 0 ? 0 : static_cast<std::int32_t>(n);
}

// Returns the distance moved, taken from the two positions: at 100, a count of -30 leads to 70 and
// returns -30.
std::int32_t File::skip(std::int32_t count) {
  if (!usable() || count == 0) return 0;
  const std::int64_t before = platform::file_tell(impl->handle);
  if (before < 0) return 0;
  const std::int64_t after = platform::file_seek(impl->handle, count, platform::SeekFrom::current);
  if (after < 0) return 0;
  return static_cast<std::int32_t>(after - before);
}

std::int32_t File::size() {
  if (!usable()) return 0;
  const std::int64_t n = platform::file_size(impl->handle);
  return n < 0 ? 0 : clamp32(n);
}

bool File::seek(std::int32_t position) {
  if (!usable()) return false;
  // The result is the new offset, so 0 means success at the file's start.
  return platform::file_seek(impl->handle, position, platform::SeekFrom::start) >= 0;
}

std::int32_t File::tell() {
  if (!usable()) return 0;
  const std::int64_t n = platform::file_tell(impl->handle);
  return n < 0 ? 0 : clamp32(n);
}

void File::flush() {
  if (!usable()) return;
  platform::file_flush(impl->handle);
}

}  // namespace os
