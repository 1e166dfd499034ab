/*
 * Exercises the pixel routines on plain bitmaps: copies, stretches, tiles, fills and lines, with
 * clips and edges that cut them. Small cases number the source pixels and compare the result as
 * text, so a misplaced pixel shows as a wrong letter. Larger cases work out the expected pixels
 * one by one from the mapping formula, which lets routines that work on whole rows be checked
 * against the simple rule.
 */
#include "platform/raster/raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace platform {
namespace {

// Rows of a bitmap as text, one character a pixel: the low byte's value as a letter.
std::string rows(const Bitmap& b) {
  std::string s;
  for (int y = 0; y < b.height(); ++y) {
    for (int x = 0; x < b.width(); ++x) {
      const std::uint32_t p = b.pixel(x, y);
      // Pixel value 1 becomes 'a' and 2 becomes 'b'; 0 is kept apart as '.' so that untouched
      // pixels stand out.
      s += p == 0 ? '.' : static_cast<char>('a' + (p & 0xFF) - 1);
    }
    s += '/';
  }
  return s;
}

// A w x h source whose pixel (x, y) is 1 + x + y * w ("a", "b", ...).
Bitmap numbered(int w, int h) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.set_pixel(x, y, static_cast<std::uint32_t>(1 + x + y * w));
  return b;
}

// Larger than every bitmap used here, so with this clip only the bitmaps' own edges cut anything.
const Rect kAll{-1000, -1000, 1000, 1000};

TEST(RasterTest, RasterOpsCombineWholeWords) {
  Bitmap src(1, 1, 0xF0F0F0F0u);
  struct Case {
    Rop rop;
    std::uint32_t expected;
  } cases[] = {{Rop::kCopy, 0xF0F0F0F0u}, {Rop::kOr, 0xFFF0FFF0u}, {Rop::kAnd, 0x0000F000u}};
  // The operations act on all 32 bits, top byte included: 0x0F00FF00 AND 0xF0F0F0F0 leaves only
  // 0x0000F000.
  for (const Case& c : cases) {
    Bitmap dst(1, 1, 0x0F00FF00u);
    blit(dst, kAll, 0, 0, 1, 1, src, 0, 0, c.rop);
    EXPECT_EQ(dst.pixel(0, 0), c.expected) << static_cast<int>(c.rop);
  }
}

TEST(RasterTest, BlitStaysInsideClipBitmapAndSource) {
  const Bitmap src = numbered(3, 2);
  Bitmap dst(5, 3);
  blit(dst, Rect{0, 0, 3, 3}, 1, 1, 3, 2, src, 0, 0, Rop::kCopy);
  EXPECT_EQ(rows(dst), "...../.ab../.de../");
  // Source area partly outside its bitmap: only the existing pixels arrive.
  Bitmap dst2(3, 2);
  blit(dst2, kAll, 0, 0, 3, 2, src, 1, 1, Rop::kCopy);
  EXPECT_EQ(rows(dst2), "ef./.../");
  // Destination partly outside the bitmap.
  Bitmap dst3(2, 2);
  // Cutting the destination at -1 moves the source start to (1, 1), which holds e; the source has
  // no row 2, so the second row stays untouched.
  blit(dst3, kAll, -1, -1, 3, 2, src, 0, 0, Rop::kCopy);
  EXPECT_EQ(rows(dst3), "ef/../");
}

TEST(RasterTest, OverlappingCopyWithinOneBitmapReadsTheOriginal) {
  Bitmap b = numbered(4, 1);
  // Shifting right needs the far pixels read first and shifting left the near ones, unless the
  // original is saved beforehand; one fixed order would smear one of the two copies.
  blit(b, kAll, 1, 0, 3, 1, b, 0, 0, Rop::kCopy);
  EXPECT_EQ(rows(b), "aabc/");
  Bitmap c = numbered(4, 1);
  blit(c, kAll, 0, 0, 3, 1, c, 1, 0, Rop::kCopy);
  EXPECT_EQ(rows(c), "bcdd/");
}

TEST(RasterTest, StretchIsNearestNeighbour) {
  const Bitmap src = numbered(2, 2);
  Bitmap dst(4, 3);
  stretch_blit(dst, kAll, 0, 0, 4, 3, src, 0, 0, 2, 2, Rop::kCopy);
  // Column dx takes dx * 2 / 4, row dy takes dy * 2 / 3.
  EXPECT_EQ(rows(dst), "aabb/aabb/ccdd/");
  Bitmap shrunk(1, 1);
  stretch_blit(shrunk, kAll, 0, 0, 1, 1, src, 0, 0, 2, 2, Rop::kCopy);
  EXPECT_EQ(rows(shrunk), "a/");
}

TEST(RasterTest, StretchUnderClipKeepsTheMapping) {
  const Bitmap src = numbered(3, 1);
  Bitmap dst(6, 2);
  // The mapping counts from the destination's left edge, not the clip's: column 2 takes 2 * 3 / 6
  // = 1, which is b, and column 4 takes 2, which is c.
  stretch_blit(dst, Rect{2, 1, 5, 2}, 0, 0, 6, 2, src, 0, 0, 3, 1, Rop::kCopy);
  EXPECT_EQ(rows(dst), "....../..bbc./");
  Bitmap ored(6, 1, 0x100u);
  stretch_blit(ored, kAll, 0, 0, 6, 1, src, 0, 0, 3, 1, Rop::kOr);
  EXPECT_EQ(ored.pixel(5, 0), 0x103u);
}

TEST(RasterTest, StretchMapsEveryPixelByTheNearestNeighbourFormula) {
  // Source pixels carry their own coordinates; sizes that divide unevenly both ways, clipped.
  Bitmap src(13, 11);
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 13; ++x) src.set_pixel(x, y, static_cast<std::uint32_t>(x << 8 | y));
  struct Case {
    int x, y, w, h, sx, sy, sw, sh;
    Rect clip;
  };
  // Each source area lies wholly inside the 13 x 11 bitmap, so the formula below needs no bounds
  // check. In the third case column 0 is 5 pixels into the stretch and takes source column 1 + 5 *
  // 12 / 17 = 4.
  const Case cases[] = {
      {0, 0, 40, 7, 0, 0, 13, 11, Rect{0, 0, 64, 64}},
      {3, 2, 29, 23, 2, 1, 9, 7, Rect{5, 4, 30, 20}},
      {-5, -3, 17, 19, 1, 2, 12, 9, Rect{0, 0, 64, 64}},
      {1, 1, 3, 2, 0, 0, 13, 11, Rect{0, 0, 64, 64}},
  };
  for (const Case& c : cases) {
    Bitmap dst(64, 64, 0xFFFFFF);
    stretch_blit(dst, c.clip, c.x, c.y, c.w, c.h, src, c.sx, c.sy, c.sw, c.sh, Rop::kCopy);
    for (int dy = 0; dy < 64; ++dy)
      for (int dx = 0; dx < 64; ++dx) {
        const bool inside = dx >= c.x && dx < c.x + c.w && dy >= c.y && dy < c.y + c.h &&
                            dx >= c.clip.left && dx < c.clip.right && dy >= c.clip.top &&
                            dy < c.clip.bottom;
        const std::uint32_t want =
            inside ? src.pixel(c.sx + (dx - c.x) * c.sw / c.w, c.sy + (dy - c.y) * c.sh / c.h)
                   : 0xFFFFFFu;
        ASSERT_EQ(dst.pixel(dx, dy), want) << dx << "," << dy << " case w=" << c.w;
      }
  }
}

TEST(RasterTest, StretchAndTileMatchThePixelByPixelRuleForEveryRop) {
  // Enlarged rows (filled run by run), repeated rows, tiles taller than one period (copied from a
  // period above), clips and sources hanging off their bitmap, with copy, OR and AND.
  Bitmap src(9, 7);
  // Every source pixel differs in its low byte, 7x + 3y: two in different columns could only match
  // if their rows were at least 7 apart, and the rows run from 0 to 6.
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x)
      src.set_pixel(x, y, static_cast<std::uint32_t>(0x10101 * (x * 7 + y * 3) ^ (x << 20)));
  struct Case {
    bool tile;
    int x, y, w, h, sx, sy, sw, sh;
    Rect clip;
  };
  const Case cases[] = {
      {false, 0, 0, 60, 50, 0, 0, 9, 7, Rect{0, 0, 64, 64}},
      {false, 3, 5, 57, 41, 2, 1, 3, 4, Rect{7, 6, 50, 40}},
      {false, -4, -2, 40, 30, 5, 3, 8, 6, Rect{0, 0, 64, 64}},  // hangs off the source
      {false, 2, 2, 5, 3, 0, 0, 9, 7, Rect{0, 0, 64, 64}},      // shrunk
      {true, 0, 0, 64, 64, 1, 1, 5, 4, Rect{0, 0, 64, 64}},
      {true, 5, 3, 50, 45, 0, 2, 3, 2, Rect{9, 8, 40, 44}},
      {true, 1, 1, 30, 30, 6, 4, 5, 5, Rect{0, 0, 64, 64}},  // hangs off the source
  };
  for (const Case& c : cases)
    for (Rop rop : {Rop::kCopy, Rop::kOr, Rop::kAnd}) {
      Bitmap dst(64, 64), want(64, 64);
      // Both bitmaps start with the same varied background: a blank one would hide errors in AND,
      // and a skipped pixel must keep its old value.
      for (int i = 0; i < 64 * 64; ++i)
        dst.pixels()[static_cast<std::size_t>(i)] = want.pixels()[static_cast<std::size_t>(i)] =
            static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFF;
      if (c.tile)
        tile_blit(dst, c.clip, c.x, c.y, c.w, c.h, src, c.sx, c.sy, c.sw, c.sh, rop);
      else
        stretch_blit(dst, c.clip, c.x, c.y, c.w, c.h, src, c.sx, c.sy, c.sw, c.sh, rop);
      for (int dy = std::max(c.y, c.clip.top); dy < std::min(c.y + c.h, c.clip.bottom); ++dy)
        for (int dx = std::max(c.x, c.clip.left); dx < std::min(c.x + c.w, c.clip.right); ++dx) {
          if (dx < 0 || dy < 0) continue;
          const int px = c.sx + (c.tile ? (dx - c.x) % c.sw : (dx - c.x) * c.sw / c.w);
          const int py = c.sy + (c.tile ? (dy - c.y) % c.sh : (dy - c.y) * c.sh / c.h);
          // Positions past the source's edge leave the background as it is. In the third case
          // column 16 maps to 5 + 20 * 8 / 40 = 9, one past the last source column.
          if (px >= src.width() || py >= src.height()) continue;
          std::uint32_t& p = want.row(dy)[dx];
          const std::uint32_t v = src.pixel(px, py);
          p = rop == Rop::kCopy ? v : rop == Rop::kOr ? p | v : p & v;
        }
      // Comparing whole bitmaps also catches pixels written outside the clip.
      ASSERT_EQ(dst.pixels(), want.pixels()) << (c.tile ? "tile " : "stretch ") << c.w << "x" << c.h
                                             << " rop " << static_cast<int>(rop);
    }
}

TEST(RasterTest, TilingCutsTheLastColumnAndRow) {
  const Bitmap src = numbered(2, 2);
  Bitmap dst(5, 3);
  tile_blit(dst, kAll, 0, 0, 5, 3, src, 0, 0, 2, 2, Rop::kCopy);
  EXPECT_EQ(rows(dst), "ababa/cdcdc/ababa/");
  // A clip that starts mid-tile keeps the phase of the tiles.
  Bitmap clipped(5, 1);
  // Column 1 is the second of its tile, so the visible part starts with b.
  tile_blit(clipped, Rect{1, 0, 4, 1}, 0, 0, 5, 1, src, 0, 0, 2, 2, Rop::kCopy);
  EXPECT_EQ(rows(clipped), ".bab./");
  // Long rows (the row doubles itself) and a source that is not the whole bitmap.
  const Bitmap wide = numbered(4, 1);
  Bitmap line(11, 1);
  tile_blit(line, kAll, 0, 0, 11, 1, wide, 1, 0, 3, 1, Rop::kCopy);
  EXPECT_EQ(rows(line), "bcdbcdbcdbc/");
  Bitmap anded(3, 1, 0xFFu);
  tile_blit(anded, kAll, 0, 0, 3, 1, wide, 0, 0, 2, 1, Rop::kAnd);
  EXPECT_EQ(rows(anded), "aba/");
}

TEST(RasterTest, TilingFromOutsideTheSourceSkipsMissingPixels) {
  const Bitmap src = numbered(2, 1);
  Bitmap dst(4, 1);
  // The tile keeps its width of 2 though its second column lies past the bitmap: columns 1 and 3
  // stay untouched rather than closing up.
  tile_blit(dst, kAll, 0, 0, 4, 1, src, 1, 0, 2, 1, Rop::kCopy);
  EXPECT_EQ(rows(dst), "b.b./");
}

TEST(RasterTest, PixelsFillsAndLines) {
  Bitmap b(3, 3);
  fill_rect(b, Rect{0, 0, 2, 3}, Rect{1, 1, 5, 5}, 1);
  vertical_line(b, kAll, 2, 0, 2, 2);
  EXPECT_EQ(rows(b), "..b/.ab/.a./");
  EXPECT_EQ(get_pixel(b, 1, 1), 1u);
  EXPECT_EQ(get_pixel(b, 3, 0), kInvalidPixel);
  EXPECT_EQ(get_pixel(b, 0, -1), kInvalidPixel);
}

TEST(RasterTest, IntersectionOfDisjointRectanglesIsEmpty) {
  // Taking the larger left, 5, and the smaller right, 2, would give a width of -3; callers must
  // see 0.
  const Rect r = intersect(Rect{0, 0, 2, 2}, Rect{5, 5, 6, 6});
  EXPECT_TRUE(r.empty());
  EXPECT_EQ(r.width(), 0);
  EXPECT_EQ(intersect(Rect{0, 0, 4, 4}, Rect{2, 1, 6, 3}), (Rect{2, 1, 4, 3}));
}

}  // namespace
}  // namespace platform
