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
  if (after.empty()) return {};
  if (before.width() != after.width() || before.height() != after.height()) {
    return {Rect{0, 0, after.width(), after.height()}};
  }
  const int w = after.width();
  const std::size_t row_bytes = static_cast<std::size_t>(w) * sizeof(std::uint32_t);
  std::vector<Rect> bands;
  for (int y = 0; y < after.height(); ++y) {
    const std::uint32_t* a = before.row(y);
    const std::uint32_t* b = after.row(y);
    if (std::memcmp(a, b, row_bytes) == 0) continue;
    int left = 0;
    while (a[left] == b[left]) ++left;
    int right = w;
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
  for (int sy = area.top; sy < area.bottom; ++sy) {
    const std::uint32_t* in = screen.row(sy);
    const int y0 = sy * zoom;
    std::uint32_t* out = out_row(y0);
    if (zoom == 1) {
      std::memcpy(out + x0, in + area.left, span);
      continue;
    }
    for (int x = x0; x < x1; ++x) out[x] = in[x / zoom];
    // The other rows of this screen row are copies of the first.
    const int y1 = std::min(y0 + zoom, fb_size.height);
    for (int y = y0 + 1; y < y1; ++y) std::memcpy(out_row(y) + x0, out + x0, span);
  }
}

}  // namespace platform
