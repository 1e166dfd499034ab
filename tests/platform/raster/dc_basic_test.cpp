/*
 * Draws into tiny bitmaps through a BasicDC and compares the pixels afterwards, so clipping,
 * copying and text are judged by what reaches the bitmap. The context writes straight into the
 * bitmap it was built on, which is why the tests read the bitmap and not the context. The text
 * test depends on an installed font and skips itself without one.
 */
#include "platform/raster/dc_basic.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

// Rows of a tiny bitmap as characters: '.' for 0, '#' for 1, '?' for anything else.
std::string rows(const Bitmap& b) {
  std::string s;
  for (int y = 0; y < b.height(); ++y) {
    for (int x = 0; x < b.width(); ++x) {
      std::uint32_t p = b.pixel(x, y);
      s += p == 0 ? '.' : p == 1 ? '#' : '?';
    }
    s += '\n';
  }
  return s;
}

TEST(BasicDC, FillAndFrameStayInsideTheClipAndTheBitmap) {
  Bitmap b(6, 4);
  BasicDC dc(b, Rect{1, 1, 5, 3});
  dc.fill_rect(Rect{-10, -10, 100, 100}, 1);
  EXPECT_EQ(rows(b), "......\n.####.\n.####.\n......\n");
  Bitmap f(5, 4);
  BasicDC fdc(f);
  fdc.frame_rect(Rect{0, 0, 5, 4}, 1);
  EXPECT_EQ(rows(f), "#####\n#...#\n#...#\n#####\n");
  fdc.set_clip(Rect{10, 10, 20, 20});  // outside: nothing at all
  EXPECT_TRUE(fdc.clip().empty());
  fdc.fill_rect(Rect{0, 0, 5, 4}, 0);
  EXPECT_EQ(rows(f), "#####\n#...#\n#...#\n#####\n");
}

TEST(BasicDC, CopyClipsSourceAndDestinationTogether) {
  Bitmap src(3, 2, 1);
  src.set_pixel(0, 0, 0);
  Bitmap dst(4, 3);
  BasicDC dc(dst);
  // The first source pixel is 0, so the output shows which source column landed where: destination
  // columns 2 and 3 take source columns 0 and 1, giving ".#" in the top copied row.
  dc.copy(2, 1, 3, 2, src, 0, 0);  // the right column falls off
  EXPECT_EQ(rows(dst), "....\n...#\n..##\n");
  Bitmap d2(4, 3);
  BasicDC dc2(d2);
  dc2.copy(-1, 0, 3, 2, src, 0, 0);  // the left column falls off
  EXPECT_EQ(rows(d2), "##..\n##..\n....\n");
  Bitmap d3(4, 3);
  BasicDC dc3(d3);
  dc3.copy(0, 0, 5, 5, src, 1, 1);  // only what the source has
  EXPECT_EQ(rows(d3), "##..\n....\n....\n");
}

TEST(BasicDC, CopyWithinOneBitmapOverlapping) {
  Bitmap b(4, 1);
  b.set_pixel(0, 0, 1);
  b.set_pixel(1, 0, 2);
  BasicDC dc(b);
  // Source and destination overlap by two pixels: reading a pixel after it was overwritten would
  // spread the 1 along the row instead of giving 1, 1, 2, 0.
  dc.copy(1, 0, 3, 1, b, 0, 0);
  EXPECT_EQ(b.pixel(1, 0), 1u);
  EXPECT_EQ(b.pixel(2, 0), 2u);
  EXPECT_EQ(b.pixel(3, 0), 0u);
}

TEST(BasicDC, TextDrawsInsideItsClipAndMeasures) {
  Bitmap b(60, 20, 0xFFFFFF);
  BasicDC dc(b, Rect{0, 0, 30, 20});
  int advance = dc.draw_text(0, 2, u"MMMMMM", 0x000000, 14);
  if (advance == 0) GTEST_SKIP() << "no font installed";
  EXPECT_EQ(advance, BasicDC::text_width(u"MMMMMM", 14));
  bool inside = false, outside = false;
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 60; ++x) {
      if (b.pixel(x, y) != 0xFFFFFF) (x < 30 ? inside : outside) = true;
    }
  }
  EXPECT_TRUE(inside);
  EXPECT_FALSE(outside);
  EXPECT_EQ(BasicDC::text_width(u"", 14), 0);
}

}  // namespace
}  // namespace platform
