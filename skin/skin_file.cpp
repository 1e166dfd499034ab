/*
 * Fetches the bytes of a skin from a path, trying archive entries before the plain file.
 * read_skin_bytes walks the entries until has_skin_extension accepts one, limits the amount by
 * mode and remaining room, and lets read_fully fill the buffer. The first accepted entry settles
 * the result, even when it is too large or cut short.
 */
#include "skin/skin_file.h"

#include <algorithm>
#include <new>

#include "foundation/liba/zip_file.h"
#include "foundation/os/file.h"
#include "skin/skin_image.h"

namespace zazaviz {

bool has_skin_extension(const std::u16string& name) {
  const auto dot = name.find_last_of(u'.');
  if (dot == std::u16string::npos) return false;
  const auto sep = name.find_last_of(u"/\\");
  // A dot before the last separator belongs to a folder: in "a.skin/readme" the dot is at 1 and
  // the slash at 6, so the name has no extension.
  if (sep != std::u16string::npos && sep > dot) return false;
  const std::u16string_view ext = std::u16string_view(name).substr(dot + 1);
  static constexpr char16_t kSkin[] = u"skin";
  if (ext.size() != 4) return false;
  for (std::size_t i = 0; i < 4; ++i) {
    char16_t c = ext[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != kSkin[i]) return false;
  }
  return true;
}

std::int32_t read_fully(liba::ResourceReader& in, std::vector<std::uint8_t>& out,
                        std::int32_t wanted) {
  try {
    out.resize(static_cast<std::size_t>(std::max(wanted, 0)));
  } catch (const std::bad_alloc&) {
    out.clear();
    out.shrink_to_fit();
    return 0;
  }
  std::int32_t got = 0;
  while (got < wanted) {
    const std::int32_t n = in.read(out.data() + got, wanted - got);
    if (n <= 0) break;
    got += n;
  }
  out.resize(static_cast<std::size_t>(got));
  return got;
}

SkinBytes read_skin_bytes(const std::u16string& path, SkinRead what) {
  SkinBytes result;
  {
    liba::ZipFile zip(path);
    for (std::u16string name = zip.next_entry(); !name.empty(); name = zip.next_entry()) {
      if (!has_skin_extension(name)) continue;
      // An entry cannot hold more than the archive after its start: a bigger size is a damaged
      // header, and the buffer is never made larger than what can arrive.
      const std::int64_t room = std::int64_t{zip.file.size()} - zip.entry_offset();
      // A negative size counts as INT32_MAX, so a whole read is refused as too large while a
      // header read still asks for its 540 bytes.
      const std::int64_t size = zip.size() < 0 ? INT32_MAX : std::int64_t{zip.size()};
      std::int64_t wanted =
          what == SkinRead::kHeader ? std::min<std::int64_t>(size, skin::kHeaderSize) : size;
      result.from_archive = true;
      if (wanted > kMaxSkinBytes) {
        result.too_large = result.short_read = true;
        return result;
      }
      // An entry claiming 5000 bytes with 1200 left in the archive is read as 1200 and marked
      // short.
      if (wanted > room) {
        result.short_read = true;
        wanted = std::max<std::int64_t>(room, 0);
      }
      const std::int32_t got = read_fully(zip, result.bytes, static_cast<std::int32_t>(wanted));
      if (got < wanted) result.short_read = true;
      return result;
    }
  }
  os::File file(path, 0);
  const std::int32_t size = file.size();
  const std::int32_t wanted =
      what == SkinRead::kHeader ? std::min<std::int32_t>(size, skin::kHeaderSize) : size;
  if (wanted > kMaxSkinBytes) {
    result.too_large = result.short_read = true;
    return result;
  }
  // A 100-byte file read for its header makes wanted 100 and sets no short_read, so callers must
  // also look at the length of bytes.
  if (read_fully(file, result.bytes, wanted) < wanted || !file.healthy()) result.short_read = true;
  return result;
}

}  // namespace zazaviz
