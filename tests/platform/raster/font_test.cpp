// Holds for whatever fonts are installed: no metric of a particular face is assumed.
#include "platform/raster/font.h"

#include <gtest/gtest.h>

#include "platform/raster/dc.h"

namespace platform {
namespace {

std::unique_ptr<RasterFont> make(int height, std::u16string face = u"Tahoma", int weight = 400,
                                 bool italic = false, bool underline = false) {
  return RasterFont::create({height, weight, italic, underline, std::move(face)});
}

// The bounding box of everything that is not the background.
Rect ink_box(const Bitmap& b, std::uint32_t background) {
  Rect r{b.width(), b.height(), 0, 0};
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x)
      if (b.pixel(x, y) != background) {
        r.left = std::min(r.left, x);
        r.top = std::min(r.top, y);
        r.right = std::max(r.right, x + 1);
        r.bottom = std::max(r.bottom, y + 1);
      }
  return r;
}

TEST(RasterFontTest, AnUninstalledFaceFallsBackToAnInstalledOne) {
  for (std::u16string face : {u"Tahoma", u"No Such Face At All", u""}) {
    auto font = make(-16, face);
    ASSERT_TRUE(font);
    EXPECT_FALSE(font->file().empty());
    EXPECT_GT(font->line_height(), 0);
  }
  // A face name longer than 31 characters is cut, and still finds a face.
  EXPECT_TRUE(make(-16, std::u16string(40, u'x')));
}

TEST(RasterFontTest, MeasuringLines) {
  auto font = make(-16);
  ASSERT_TRUE(font);
  const int h = font->line_height();
  EXPECT_EQ(font->measure(u"").width, 0);
  EXPECT_EQ(font->measure(u"").height, 0);
  const int ab = font->measure(u"ab").width;
  EXPECT_GT(ab, 0);
  // Whole-pixel advances add up: a prefix never measures more than the text.
  EXPECT_EQ(font->measure(u"a").width + font->measure(u"b").width, ab);
  EXPECT_EQ(font->measure(u"ab\nab\r\nab").height, 3 * h);
  EXPECT_EQ(font->measure(u"ab\na").width, ab);
  EXPECT_EQ(font->measure(u"ab\n").height, h);
  EXPECT_EQ(font->measure_line(u"").height, h);
}

TEST(RasterFontTest, HeightSetsTheCharacterSize) {
  auto small = make(-10), large = make(-40);
  ASSERT_TRUE(small && large);
  EXPECT_GT(large->line_height(), 3 * small->line_height());
  EXPECT_GT(large->measure(u"Metronome").width, 3 * small->measure(u"Metronome").width);
  // A positive height is the cell height: ascent plus descent, give or take rounding.
  auto cell = make(30);
  ASSERT_TRUE(cell);
  EXPECT_NEAR(cell->line_height(), 30, 2);
}

TEST(RasterFontTest, GlyphsAreAntiAliasedInTheTextColour) {
  auto font = make(-24);
  ASSERT_TRUE(font);
  Bitmap b(60, 40, 0xFFFFFF);
  font->draw_line(b, bounds_of(b), 2, 2, u"Og", 0xFF0000);
  bool full = false, partial = false;
  for (std::uint32_t p : b.pixels()) {
    if (p == 0xFFFFFF) continue;
    // Red over white: red stays full, green and blue fall together.
    EXPECT_EQ(p >> 16, 0xFFu);
    EXPECT_EQ((p >> 8) & 0xFF, p & 0xFF);
    (p == 0xFF0000 ? full : partial) = true;
  }
  EXPECT_TRUE(full);
  EXPECT_TRUE(partial);
}

TEST(RasterFontTest, AlignmentPlacesTheLine) {
  auto font = make(-16);
  ASSERT_TRUE(font);
  const TextExtent e = font->measure_line(u"Hello");
  struct Case {
    TextHAlign h;
    TextVAlign v;
    int x, y;  // where the line's box starts inside a 100 x 60 rectangle at (0, 0)
  } cases[] = {
      {TextHAlign::kLeft, TextVAlign::kTop, 0, 0},
      {TextHAlign::kCenter, TextVAlign::kCenter, (100 - e.width) / 2, (60 - e.height) / 2},
      {TextHAlign::kRight, TextVAlign::kBottom, 100 - e.width, 60 - e.height},
  };
  Bitmap reference(100, 60, 0xFFFFFF);
  font->draw_line(reference, bounds_of(reference), 0, 0, u"Hello", 0);
  const Rect ref = ink_box(reference, 0xFFFFFF);
  for (const Case& c : cases) {
    Bitmap b(100, 60, 0xFFFFFF);
    DrawContext dc(&b);
    dc.select_font(font.get());
    draw_text(dc, u"Hello", Rect{0, 0, 100, 60}, c.h, c.v);
    const Rect box = ink_box(b, 0xFFFFFF);
    EXPECT_EQ(box.left - ref.left, c.x);
    EXPECT_EQ(box.top - ref.top, c.y);
  }
}

TEST(RasterFontTest, BoldAndUnderlineChangeTheInk) {
  auto plain = make(-20), bold = make(-20, u"Tahoma", 700),
       under = make(-20, u"Tahoma", 400, false, true);
  ASSERT_TRUE(plain && bold && under);
  auto ink = [](const RasterFont& f) {
    Bitmap b(120, 40, 0xFFFFFF);
    f.draw_line(b, bounds_of(b), 0, 0, u"lll", 0);
    return ink_box(b, 0xFFFFFF);
  };
  EXPECT_GT(ink(*bold).width(), ink(*plain).width());
  EXPECT_GT(ink(*under).bottom, ink(*plain).bottom);
}

}  // namespace
}  // namespace platform
