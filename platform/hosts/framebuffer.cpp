#include "platform/hosts/framebuffer.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

// Bands this close are one update: a window update costs more than a few unchanged rows.
constexpr int kMergeRows = 8;
constexpr std::size_t kMaxBands = 8;

}  // namespace

std::vector<Rect> changed_rects(const Bitmap& before, const Bitmap& after) {
  return changed_rects(before, after, Rect{0, 0, after.width(), after.height()});
}

std::vector<Rect> changed_rects(const Bitmap& before, const Bitmap& after, Rect area) {
  if (after.empty()) return {};
  if (before.width() != after.width() || before.height() != after.height()) {
    return {Rect{0, 0, after.width(), after.height()}};
  }
  area = intersect(area, Rect{0, 0, after.width(), after.height()});
  if (area.empty()) return {};
  const std::size_t row_bytes = static_cast<std::size_t>(area.width()) * sizeof(std::uint32_t);
  std::vector<Rect> bands;
  for (int y = area.top; y < area.bottom; ++y) {
    const std::uint32_t* a = before.row(y);
    const std::uint32_t* b = after.row(y);
    if (std::memcmp(a + area.left, b + area.left, row_bytes) == 0) continue;
    int left = area.left;
    while (a[left] == b[left]) ++left;
    int right = area.right;
    while (a[right - 1] == b[right - 1]) --right;
    if (!bands.empty() && y - bands.back().bottom < kMergeRows) {
      Rect& band = bands.back();
      band = unite(band, Rect{left, y, right, y + 1});
    } else {
      bands.push_back(Rect{left, y, right, y + 1});
    }
  }
  if (bands.size() > kMaxBands) {
    Rect all;
    for (const Rect& r : bands) all = unite(all, r);
    return {all};
  }
  return bands;
}

void zoom_into(const Bitmap& screen, Rect area, int zoom, std::uint32_t* fb, int pitch,
               Size fb_size) {
  if (zoom < 1) return;
  area = intersect(area, Rect{0, 0, screen.width(), screen.height()});
  // Screen pixels whose window pixels lie at least partly inside the framebuffer.
  area = intersect(
      area, Rect{0, 0, (fb_size.width + zoom - 1) / zoom, (fb_size.height + zoom - 1) / zoom});
  if (area.empty()) return;
  const int x0 = area.left * zoom;
  const int x1 = std::min(area.right * zoom, fb_size.width);
  const auto out_row = [&](int y) {
    return reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(fb) +
                                            static_cast<std::ptrdiff_t>(y) * pitch);
  };
  const std::size_t span = static_cast<std::size_t>(x1 - x0) * sizeof(std::uint32_t);
  // Screen pixels whose whole square lies inside the framebuffer; at most one more is cut by its
  // right edge.
  const int whole_end = std::min(area.right, fb_size.width / zoom);
  for (int sy = area.top; sy < area.bottom; ++sy) {
    const std::uint32_t* in = screen.row(sy);
    const int y0 = sy * zoom;
    std::uint32_t* out = out_row(y0);
    if (zoom == 1) {
      std::memcpy(out + x0, in + area.left, span);
      continue;
    }
    int sx = area.left;
    std::uint32_t* o = out + x0;
    // Fixed zooms as their own loops, so each square's row is a few plain stores.
    if (zoom == 2) {
      // A pixel's two copies as one 64-bit store.
      for (; sx < whole_end; ++sx, o += 2) {
        const std::uint64_t pair = std::uint64_t{in[sx]} * 0x100000001u;
        std::memcpy(o, &pair, sizeof pair);
      }
    } else if (zoom == 3) {
      for (; sx < whole_end; ++sx, o += 3) o[0] = o[1] = o[2] = in[sx];
    } else {
      for (; sx < whole_end; ++sx, o += zoom) std::fill_n(o, zoom, in[sx]);
    }
    for (int x = sx * zoom; x < x1; ++x) out[x] = in[sx];
    // The other rows of this screen row are copies of the first.
    const int y1 = std::min(y0 + zoom, fb_size.height);
    for (int y = y0 + 1; y < y1; ++y) std::memcpy(out_row(y) + x0, out + x0, span);
  }
}

}  // namespace platform
