// Picture drawing against a pixel-by-pixel reference of the nine-part layout and of the alpha
// blend as buffers D and S would give it: every destination pixel is mapped into the bitmap on
// its own, so the fast paths (one-pass blending, row reuse, runs) must match it exactly.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "canvas/picture.h"
#include "platform/raster/raster.h"
#include "tests/canvas/canvas_fixture.h"

namespace zazaviz {
namespace {

using test::TestCanvas;

enum class Mask { kNone, kOneBit, kAlpha };

// A small deterministic generator, so every case has its own colours and levels.
struct Noise {
  std::uint32_t state;
  std::uint32_t next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
};

// Where one destination coordinate lands: which band (0 lead border, 1 centre, 2 trail border)
// and which bitmap coordinate; false where nothing is drawn along this axis.
struct Axis {
  int band = 0;
  int src = 0;
  int border = 0;  // the band's extent after shrinking (the border's, or the source centre's)
  int first = 0;   // the source coordinate a one-pixel piece takes along this axis
};

bool map_axis(int off, int extent, int c0, int c1, int c2, int c3, bool stretch, Axis& out) {
  int lead = c1 - c0, trail = c3 - c2;
  const int centre = c2 - c1;
  if (lead + trail > extent) {
    const int e = lead + trail - extent;
    lead -= e / 2;
    trail -= (e + 1) / 2;
    if (lead < 0) {
      lead = 0;
      trail = extent;
    } else if (trail < 0) {
      trail = 0;
      lead = extent;
    }
  }
  const int inner = extent - lead - trail;
  if (off < lead) {
    out = {0, c0 + off, lead, c0};
  } else if (off >= extent - trail) {
    out = {2, c3 - trail + (off - (extent - trail)), trail, c3 - trail};
  } else {
    if (centre <= 0) return false;
    const int k = off - lead;
    const int src = stretch ? c1 + static_cast<int>(static_cast<long long>(k) * centre / inner)
                            : c1 + k % centre;
    out = {1, src, centre, c1};
  }
  return true;
}

struct Layout {
  int x0, x1, x2, x3, y0, y1, y2, y3;
  bool stretch;
  int scale;
};

bool inside(const platform::Bitmap& b, int x, int y) {
  return x >= 0 && y >= 0 && x < b.width() && y < b.height();
}

std::uint32_t channel_blend(std::uint32_t d, std::uint32_t s, std::uint32_t a) {
  std::uint32_t out = 0;
  for (int shift : {0, 8, 16}) {
    const int dc = static_cast<int>(d >> shift & 0xFF), sc = static_cast<int>(s >> shift & 0xFF);
    out |= static_cast<std::uint32_t>((dc * 256 + (sc - dc) * static_cast<int>(a)) / 256) << shift;
  }
  return out;
}

// The picture drawn into `canvas` at (origin, size) under `clip`, one pixel at a time.
void reference_draw(platform::Bitmap& canvas, const platform::Rect& clip, Point origin, Size size,
                    const Layout& g, const platform::Bitmap& color, const platform::Bitmap* mask,
                    Mask kind) {
  const platform::Rect vis = platform::intersect(
      platform::intersect(
          platform::Rect{origin.x, origin.y, origin.x + size.width, origin.y + size.height}, clip),
      platform::bounds_of(canvas));
  for (int y = vis.top; y < vis.bottom; ++y)
    for (int x = vis.left; x < vis.right; ++x) {
      Axis ax, ay;
      if (!map_axis(x - origin.x, size.width, g.x0, g.x1, g.x2, g.x3, g.stretch, ax) ||
          !map_axis(y - origin.y, size.height, g.y0, g.y1, g.y2, g.y3, g.stretch, ay))
        continue;
      // Edges and the centre whose source is s x s are one solid pixel: the source's top-left.
      const bool corner = ax.band != 1 && ay.band != 1;
      const bool one_pixel = !corner && ax.border == g.scale && ay.border == g.scale;
      const int sx = one_pixel ? ax.first : ax.src, sy = one_pixel ? ay.first : ay.src;
      std::uint32_t& d = canvas.row(y)[x];
      if (kind == Mask::kAlpha) {
        std::uint32_t a = 0, c = 0;
        if (one_pixel) {
          a = platform::get_pixel(*mask, sx, sy) & 0xFF;
          c = platform::get_pixel(color, sx, sy) & 0xFFFFFF;
        } else {
          a = inside(*mask, sx, sy) ? mask->pixel(sx, sy) & 0xFF : 0;
          c = inside(color, sx, sy) ? color.pixel(sx, sy) & 0xFFFFFF : 0;
        }
        d = channel_blend(d, c, a);
      } else if (one_pixel) {
        const std::uint32_t c = platform::get_pixel(color, sx, sy) & 0xFFFFFF;
        const std::uint32_t m = mask ? platform::get_pixel(*mask, sx, sy) : 0xFFFFFF;
        const bool column = ay.band == 1 && ax.band != 1;  // left and right edges
        if (column ? m == 0xFFFFFF : (!mask || m != 0)) d = c;
      } else {
        if (mask && inside(*mask, sx, sy)) d |= mask->pixel(sx, sy);
        if (inside(color, sx, sy)) d = mask ? d & color.pixel(sx, sy) : color.pixel(sx, sy);
      }
    }
}

struct Case {
  const char* name;
  int bw, bh;  // bitmap size at scale 1
  Layout g;    // in pixels of the (enlarged) bitmap
  Point origin;
  Size size;
  platform::Rect clip;
};

class PictureReferenceTest : public test::PictureFiles {};

TEST_F(PictureReferenceTest, DrawsTheSamePixelsAsThePixelByPixelLayout) {
  const platform::Rect all{0, 0, 64, 48};
  const Case cases[] = {
      {"enlarged", 12, 10, {0, 3, 9, 12, 0, 2, 8, 10, true, 1}, {2, 3}, {50, 40}, all},
      {"tiled", 12, 10, {0, 3, 9, 12, 0, 2, 8, 10, false, 1}, {2, 3}, {50, 40}, all},
      {"shrunk", 12, 10, {0, 3, 9, 12, 0, 2, 8, 10, true, 1}, {1, 1}, {9, 7}, all},
      {"borders cut", 12, 10, {0, 5, 6, 12, 0, 4, 5, 10, false, 1}, {0, 0}, {7, 5}, all},
      {"borders cut across only",
       12,
       10,
       {0, 5, 6, 12, 0, 2, 8, 10, true, 1},
       {3, 1},
       {7, 40},
       all},
      {"rows cut only", 12, 10, {0, 3, 9, 12, 0, 4, 5, 10, false, 1}, {3, 1}, {50, 6}, all},
      {"no centre", 12, 10, {0, 4, 4, 12, 0, 3, 3, 10, false, 1}, {2, 2}, {40, 30}, all},
      {"one border only", 12, 10, {0, 1, 3, 12, 0, 2, 8, 10, false, 1}, {0, 0}, {4, 20}, all},
      {"no borders", 7, 5, {0, 0, 7, 7, 0, 0, 5, 5, false, 1}, {0, 0}, {64, 48}, all},
      {"long period", 40, 6, {0, 2, 38, 40, 0, 1, 5, 6, false, 1}, {-5, 0}, {64, 30}, all},
      {"one-pixel parts", 5, 5, {0, 2, 3, 5, 0, 1, 2, 5, true, 1}, {3, 2}, {40, 30}, all},
      {"one-pixel at scale 2", 3, 3, {0, 2, 4, 6, 0, 2, 4, 6, false, 2}, {1, 1}, {30, 20}, all},
      {"scaled", 6, 5, {0, 4, 8, 12, 0, 2, 8, 10, true, 2}, {0, 0}, {60, 45}, all},
      {"clipped", 12, 10, {0, 3, 9, 12, 0, 2, 8, 10, false, 1}, {0, 0}, {64, 48}, {5, 7, 33, 29}},
      {"off the canvas", 12, 10, {0, 3, 9, 12, 0, 2, 8, 10, true, 1}, {-20, -9}, {70, 50}, all},
      // The middle's rows stepped from a first visible row inside it.
      {"stretched and clipped",
       12,
       10,
       {0, 3, 9, 12, 0, 2, 8, 10, true, 1},
       {0, 0},
       {64, 48},
       {5, 7, 33, 29}},
      {"middle shrunk, cut at the top",
       12,
       10,
       {0, 3, 9, 12, 0, 2, 8, 10, true, 1},
       {2, -4},
       {50, 9},
       all},
      {"middle halved, cut at the top",
       12,
       10,
       {0, 3, 9, 12, 0, 1, 9, 10, true, 1},
       {2, -3},
       {50, 6},
       all},
      {"source past the bitmap",
       12,
       10,
       {0, 3, 9, 15, 0, 2, 12, 13, false, 1},
       {1, 1},
       {50, 40},
       all},
      {"stretched past the bitmap",
       12,
       10,
       {2, 4, 14, 16, 1, 2, 11, 12, true, 1},
       {1, 1},
       {50, 40},
       all},
  };
  int serial = 0;
  for (const Case& c : cases)
    for (Mask kind : {Mask::kNone, Mask::kOneBit, Mask::kAlpha}) {
      SCOPED_TRACE(std::string(c.name) + " mask " + std::to_string(static_cast<int>(kind)));
      Noise noise{static_cast<std::uint32_t>(++serial)};
      const std::string name = "p" + std::to_string(serial);
      platform::Bitmap color(c.bw, c.bh);
      std::vector<std::uint32_t> levels(static_cast<std::size_t>(c.bw * c.bh));
      for (auto& p : color.pixels()) p = noise.next() & 0xFFFFFF;
      for (auto& v : levels) {
        const std::uint32_t r = noise.next() % 4;  // a share of fully clear and opaque pixels
        v = r == 0 ? 0 : r == 1 ? (kind == Mask::kAlpha ? 255 : 1) : noise.next() & 0xFF;
      }
      test_bmp::write_color(file(name), color);
      if (kind == Mask::kOneBit) test_bmp::write_mask1(file(name + "_1"), c.bw, c.bh, levels);
      if (kind == Mask::kAlpha) test_bmp::write_mask8(file(name + "_8"), c.bw, c.bh, levels);
      Picture p(skin(), std::u16string(name.begin(), name.end()), c.g.stretch, c.g.scale);
      ASSERT_TRUE(p.is_loaded());
      ASSERT_EQ(p.bitmap()->alpha_mask, kind == Mask::kAlpha);
      p.set_p0({c.g.x0, c.g.y0});
      p.set_p1({c.g.x1, c.g.y1});
      p.set_p2({c.g.x2, c.g.y2});
      p.set_p3({c.g.x3, c.g.y3});

      TestCanvas actual(64, 48);
      for (auto& px : actual.bitmap.pixels()) px = noise.next() & 0xFFFFFF;
      platform::Bitmap expected = actual.bitmap;
      actual.canvas.push_clip({c.clip.left, c.clip.top},
                              {c.clip.right - c.clip.left, c.clip.bottom - c.clip.top});
      p.draw(actual.canvas, c.origin, c.size);
      reference_draw(expected, c.clip, c.origin, c.size, c.g, *p.bitmap()->color,
                     p.bitmap()->mask.get(), kind);
      int wrong = 0;
      for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
          if (actual.bitmap.pixel(x, y) != expected.pixel(x, y) && ++wrong <= 3)
            ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << std::hex
                          << actual.bitmap.pixel(x, y) << " instead of " << expected.pixel(x, y);
      EXPECT_EQ(wrong, 0);
    }
}

// Every colour, level and destination value of each channel, against the formula: a 256 x 256
// picture whose column gives the colour and whose row gives the level, drawn 256 times over
// destinations that step each channel through all values. The picture lands at 16 columns in
// turn, so its rows start at every place within a cache line and end in every length of tail.
TEST_F(PictureReferenceTest, BlendsEveryColourLevelAndDestinationByTheFormula) {
  constexpr int kSide = 256;
  platform::Bitmap color(kSide, kSide);
  std::vector<std::uint32_t> levels(static_cast<std::size_t>(kSide * kSide));
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const auto r = static_cast<std::uint32_t>(x), g = static_cast<std::uint32_t>(255 - x),
                 b = static_cast<std::uint32_t>((x * 3 + y) & 0xFF);
      color.set_pixel(x, y, r << 16 | g << 8 | b);
      levels[static_cast<std::size_t>(y * kSide + x)] = static_cast<std::uint32_t>(y);
    }
  test_bmp::write_color(file("every"), color);
  test_bmp::write_mask8(file("every_8"), kSide, kSide, levels);
  for (bool stretch : {false, true}) {
    Picture p(skin(), u"every", stretch, 1);
    ASSERT_TRUE(p.is_loaded());
    ASSERT_TRUE(p.bitmap()->alpha_mask);
    TestCanvas canvas(kSide + 16, kSide);
    int wrong = 0;
    for (std::uint32_t k = 0; k < 256; ++k) {
      const int left = static_cast<int>(k % 16);
      // Red, green and blue each take every value at every picture pixel over the draws; the
      // top byte, which the blend clears, varies too.
      for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide + 16; ++x) {
          const auto ux = static_cast<std::uint32_t>(x - left), uy = static_cast<std::uint32_t>(y);
          canvas.bitmap.set_pixel(
              x, y, (k ^ ux) << 24 | k << 16 | ((k + ux) & 0xFF) << 8 | ((k * 7 + uy) & 0xFF));
        }
      const platform::Bitmap before = canvas.bitmap;
      p.draw(canvas.canvas, {left, 0}, {kSide, kSide});
      for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide + 16; ++x) {
          const bool inside = x >= left && x < left + kSide;
          const std::uint32_t d = before.pixel(x, y);
          const std::uint32_t expected =
              inside ? channel_blend(d, color.pixel(x - left, y), static_cast<std::uint32_t>(y))
                     : d;
          if (canvas.bitmap.pixel(x, y) != expected && ++wrong <= 3)
            ADD_FAILURE() << "stretch " << stretch << " draw " << k << " pixel (" << x << ", " << y
                          << "): " << std::hex << canvas.bitmap.pixel(x, y) << " instead of "
                          << expected;
        }
    }
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
}  // namespace zazaviz
