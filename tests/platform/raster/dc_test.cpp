#include "platform/raster/dc.h"

#include <gtest/gtest.h>

#include "platform/raster/font.h"

namespace platform {
namespace {

TEST(DrawContextTest, ABitmapIsSelectedIntoOneMemoryContextAtATime) {
  Bitmap a(4, 4), b(2, 2);
  DrawContext first, second;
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
      if (x < 10 || x >= 30 || y < 5 || y >= 25) {
        EXPECT_FALSE(ink) << x << "," << y;
      } else {
        inside |= ink;
      }
    }
  }
  EXPECT_TRUE(inside);
}

}  // namespace
}  // namespace platform
