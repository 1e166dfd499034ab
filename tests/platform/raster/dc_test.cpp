/*
 * Checks a DrawContext both as something a bitmap is selected into and as a direct painter over a
 * bitmap. Selecting a bitmap claims it for one context and sets the clip to its bounds; later
 * drawing is cut to that clip, which can be narrowed, replaced or reset. Results are read from the
 * target bitmap itself, and the tests that draw text skip themselves when no font is available.
 */
#include "platform/raster/dc.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/raster/font.h"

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

TEST(DrawContextTest, ABitmapIsSelectedIntoOneMemoryContextAtATime) {
  Bitmap a(4, 4), b(2, 2);
  DrawContext first, second;
  // The first context holds the bitmap from here on, so the attempt by the second must fail and
  // leave it with no bitmap at all.
  ASSERT_TRUE(first.select_bitmap(&a));
  EXPECT_FALSE(second.select_bitmap(&a));
  EXPECT_EQ(second.bitmap(), nullptr);
  Bitmap* previous = nullptr;
  ASSERT_TRUE(first.select_bitmap(&b, &previous));
  EXPECT_EQ(previous, &a);
  EXPECT_TRUE(second.select_bitmap(&a));  // released by the reselection
  EXPECT_EQ(second.clip(), (Rect{0, 0, 4, 4}));
}

TEST(DrawContextTest, ClipIsResetToTheBitmapAndLimited) {
  Bitmap target(10, 10);
  DrawContext dc(&target);
  // Limiting intersects with the current clip: a right edge of 20 is cut to the bitmap's 10. Right
  // and bottom are exclusive, so row 4 is the last one filled and (2, 5) stays 0.
  dc.limit_clip(Rect{2, 2, 20, 5});
  EXPECT_EQ(dc.clip(), (Rect{2, 2, 10, 5}));
  fill_rect(dc, Rect{0, 0, 10, 10}, 7);
  EXPECT_EQ(target.pixel(1, 2), 0u);
  EXPECT_EQ(target.pixel(2, 2), 7u);
  EXPECT_EQ(target.pixel(2, 5), 0u);
  dc.reset_clip();
  EXPECT_EQ(dc.clip(), (Rect{0, 0, 10, 10}));
}

TEST(DrawContextTest, BlitsReadTheWholeSourceWhateverItsClip) {
  Bitmap from(2, 1, 5), to(2, 1);
  DrawContext src(&from), dst(&to);
  // The source clip covers only column 0; if blits honoured it, pixel (1, 0) of the target would
  // stay 0.
  src.limit_clip(Rect{0, 0, 1, 1});
  bit_blt(dst, 0, 0, 2, 1, src, 0, 0, Rop::kCopy);
  EXPECT_EQ(to.pixel(1, 0), 5u);
}

TEST(DrawContextTest, TextIsCutToItsRectangle) {
  auto font = RasterFont::create({-20, 400, false, false, u"DejaVu Sans"});
  if (!font) GTEST_SKIP() << "no font installed";
  Bitmap target(60, 30, 0xFFFFFF);
  DrawContext dc(&target);
  dc.select_font(font.get());
  dc.set_text_color(0x000000);
  draw_text(dc, u"WWWWWW", Rect{10, 5, 30, 25}, TextHAlign::kLeft, TextVAlign::kTop);
  bool inside = false;
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 60; ++x) {
      const bool ink = target.pixel(x, y) != 0xFFFFFF;
      // The rectangle is half-open: ink may fall in columns 10 to 29 and rows 5 to 24, and nowhere
      // else.
      if (x < 10 || x >= 30 || y < 5 || y >= 25) {
        EXPECT_FALSE(ink) << x << "," << y;
      } else {
        inside |= ink;
      }
    }
  }
  EXPECT_TRUE(inside);
}

TEST(DrawContextTest, FillAndFrameStayInsideTheClipAndTheBitmap) {
  Bitmap b(6, 4);
  DrawContext dc(b, Rect{1, 1, 5, 3});
  dc.fill_rect(Rect{-10, -10, 100, 100}, 1);
  EXPECT_EQ(rows(b), "......\n.####.\n.####.\n......\n");
  Bitmap f(5, 4);
  DrawContext fdc(f);
  fdc.frame_rect(Rect{0, 0, 5, 4}, 1);
  EXPECT_EQ(rows(f), "#####\n#...#\n#...#\n#####\n");
  fdc.set_clip(Rect{10, 10, 20, 20});  // outside: nothing at all
  EXPECT_TRUE(fdc.clip().empty());
  fdc.fill_rect(Rect{0, 0, 5, 4}, 0);
  EXPECT_EQ(rows(f), "#####\n#...#\n#...#\n#####\n");
}

TEST(DrawContextTest, CopyClipsSourceAndDestinationTogether) {
  Bitmap src(3, 2, 1);
  src.set_pixel(0, 0, 0);
  Bitmap dst(4, 3);
  DrawContext dc(dst);
  dc.copy(2, 1, 3, 2, src, 0, 0);  // the right column falls off
  EXPECT_EQ(rows(dst), "....\n...#\n..##\n");
  Bitmap d2(4, 3);
  DrawContext dc2(d2);
  // With the destination starting at -1, the source start moves along by one too: column 0
  // receives source column 1, so the 0 in the source's corner never shows.
  dc2.copy(-1, 0, 3, 2, src, 0, 0);  // the left column falls off
  EXPECT_EQ(rows(d2), "##..\n##..\n....\n");
  Bitmap d3(4, 3);
  DrawContext dc3(d3);
  dc3.copy(0, 0, 5, 5, src, 1, 1);  // only what the source has
  EXPECT_EQ(rows(d3), "##..\n....\n....\n");
}

TEST(DrawContextTest, CopyWithinOneBitmapOverlapping) {
  Bitmap b(4, 1);
  b.set_pixel(0, 0, 1);
  b.set_pixel(1, 0, 2);
  DrawContext dc(b);
  dc.copy(1, 0, 3, 1, b, 0, 0);
  EXPECT_EQ(b.pixel(1, 0), 1u);
  EXPECT_EQ(b.pixel(2, 0), 2u);
  EXPECT_EQ(b.pixel(3, 0), 0u);
}

TEST(DrawContextTest, TextDrawsInsideItsClipAndMeasures) {
  Bitmap b(60, 20, 0xFFFFFF);
  DrawContext dc(b, Rect{0, 0, 30, 20});
  int advance = dc.draw_text(0, 2, u"MMMMMM", 0x000000, 14);
  if (advance == 0) GTEST_SKIP() << "no font installed";
  // The clip does not shorten the returned advance: it must equal the width measured without a
  // bitmap.
  EXPECT_EQ(advance, DrawContext::text_width(u"MMMMMM", 14));
  bool inside = false, outside = false;
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 60; ++x) {
      if (b.pixel(x, y) != 0xFFFFFF) (x < 30 ? inside : outside) = true;
    }
  }
  EXPECT_TRUE(inside);
  EXPECT_FALSE(outside);
  EXPECT_EQ(DrawContext::text_width(u"", 14), 0);
}

}  // namespace
}  // namespace platform
