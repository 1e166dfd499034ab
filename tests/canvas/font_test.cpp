// Holds for whatever font is installed: widths are measured, never assumed.
#include "canvas/font.h"

#include <gtest/gtest.h>

#include "canvas/picture.h"
#include "platform/raster/font.h"
#include "tests/canvas/canvas_fixture.h"

namespace zazaviz {
namespace {

using test::TestCanvas;

// Compares one drawing with another instead of with stored pixels, so the tests need no knowledge
// of the font's shapes.
class FontTest : public ::testing::Test {
 protected:
  FontTest() : font(FontDesc{}) {}
  void SetUp() override { ASSERT_NE(font.platform_font(), nullptr) << "no font installed"; }

  // What drawing `text` with draw() into a w x h rectangle at (2, 1) leaves.
  std::vector<std::uint32_t> drawn(std::u16string_view text, int w, int h, bool ellipsis) {
    // The margin of two columns at each side and one row above and below catches text that spills
    // out of the rectangle. The ground is white because the text is black and wouldn't show on the
    // default fill of 0.
    TestCanvas t(w + 4, h + 2, 0xFFFFFF);
    if (ellipsis)
      font.draw_ellipsis(t.canvas, Color{0, 0, 0}, text, {2, 1}, {w, h}, HAlignment::LEFT,
                         VAlignment::TOP);
    else
      font.draw(t.canvas, Color{0, 0, 0}, text, {2, 1}, {w, h}, HAlignment::LEFT, VAlignment::TOP);
    return t.bitmap.pixels();
  }

  Font font;
};

TEST_F(FontTest, EmptyTextMeasuresZeroWide) {
  EXPECT_EQ(font.measure(u"").width, 0);
  EXPECT_GT(font.measure(u"x").width, 0);
  // A default-constructed Font measures zero both ways, unlike the fixture's, which is built from
  // a default FontDesc.
  EXPECT_EQ(Font().measure(u"abc"), (Size{0, 0}));
}

TEST_F(FontTest, EllipsisAloneWhenTheRectangleIsNarrowerThanIt) {
  const int e = font.measure(u"\u2026").width;
  // Keeps the width e - 1 used below above zero.
  ASSERT_GT(e, 1);
  const int h = font.measure(u"Wide text").height;
  EXPECT_EQ(drawn(u"Wide text", e - 1, h, true), drawn(u"\u2026", e - 1, h, false));
}

TEST_F(FontTest, TextThatFitsExactlyIsDrawnWhole) {
  const std::u16string text = u"Allegro";
  const Size s = font.measure(text);
  EXPECT_EQ(drawn(text, s.width, s.height, true), drawn(text, s.width, s.height, false));
  // One pixel too few is enough to bring in the ellipsis, so the result must differ from the plain
  // drawing.
  EXPECT_NE(drawn(text, s.width - 1, s.height, true), drawn(text, s.width - 1, s.height, false));
}

TEST_F(FontTest, CutKeepsTheLongestPrefixThatLeavesRoomForTheEllipsis) {
  const std::u16string text = u"Prestissimo tempo";
  const int e = font.measure(u"\u2026").width;
  const int h = font.measure(text).height;
  const int full = font.measure(text).width;
  // Stops short of the full width, where the text would be drawn whole.
  for (int w = e; w < full; w += 3) {
    // Prefix and ellipsis together must stay strictly below w: with an ellipsis of 10 and w = 20,
    // a prefix of 9 is kept and one of 10 is not. At w = e nothing is kept and the ellipsis stands
    // alone.
    std::size_t keep = 0;
    while (keep < text.size() && font.measure(text.substr(0, keep + 1)).width + e < w) ++keep;
    const std::u16string expected = text.substr(0, keep) + u"\u2026";
    EXPECT_EQ(drawn(text, w, h, true), drawn(expected, w, h, false)) << "width " << w;
  }
}

TEST_F(FontTest, CharacterHeightFromPointsAndScale) {
  // The heights are -(size * scale * 96 / 72), cut toward zero: 10 gives 13.33 and so -13, and -5
  // gives 6.67 and so 6. Scale is applied before the cut: 8 at scale 3 gives 32, where cutting
  // 10.67 first would give 30.
  struct Case {
    int size, scale, height;
  } cases[] = {{12, 1, -16}, {9, 2, -24}, {10, 1, -13}, {8, 3, -32}, {-5, 1, 6}, {0, 1, 0}};
  for (const Case& c : cases) {
    FontDesc d;
    d.size = c.size;
    d.scale = c.scale;
    EXPECT_EQ(character_height(d), c.height) << c.size << " x " << c.scale;
  }
}

TEST_F(FontTest, DescriptionsOrderByScaleFirst) {
  FontDesc a, b;
  a.scale = 1;
  a.size = 40;
  b.scale = 2;
  b.size = 8;
  EXPECT_TRUE(a < b);
  FontDesc c, d;
  d.bold = true;
  EXPECT_TRUE(c < d);
  // Clears the bold flag again, so that the face is the only difference left to decide the order.
  d = c;
  d.face = u"Verdana";
  EXPECT_TRUE(c < d);  // "Tahoma" < "Verdana"
}

TEST_F(FontTest, SameDescriptionSharesOnePlatformFont) {
  // A baseline is needed because the fixture's own font is already alive.
  const long reps = live_font_reps();
  FontDesc bold;
  bold.bold = true;
  Font a(bold), b(bold);
  EXPECT_EQ(a.platform_font(), b.platform_font());
  EXPECT_EQ(live_font_reps(), reps + 1);
  Font c(a);
  const Font& same = c;
  c = same;  // assigning a handle to itself keeps its font
  EXPECT_EQ(c.platform_font(), a.platform_font());
  // Gives up only c's share of the bold font; it lives on until a and b are reset below.
  c = font;
  EXPECT_EQ(c.platform_font(), font.platform_font());
  a = Font();
  b = Font();
  EXPECT_EQ(live_font_reps(), reps);
}

TEST(HandleChurnTest, TenThousandHandlesLeaveOneBitmapAndOneFont) {
  char tmpl[] = "/tmp/canvas_churn_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  test_bmp::write_color(dir + "/p.bmp", test::numbered(2, 2));
  const std::u16string skin(dir.begin(), dir.end());
  const std::u16string skin_file = skin + u"/s.skin";
  {
    // These two stay alive through the loop, so each handle made there must find the existing
    // bitmap and font instead of loading new ones.
    const Picture held(skin_file, u"p", false, 1);
    const Font held_font{FontDesc{}};
    const PictureBitmap* bitmap = held.bitmap();
    const long reps = live_font_reps();
    for (int i = 0; i < 10000; ++i) {
      Picture p(skin_file, u"p", false, 1);
      Picture copy = p;
      Font f{FontDesc{}};
      Font g = f;
    }
    EXPECT_EQ(picture_cache_size(), 1u);
    EXPECT_EQ(font_cache_size(), 1u);
    EXPECT_EQ(live_font_reps(), reps);
    // An absolute count, so it also requires that no font from an earlier test is still alive.
    EXPECT_EQ(live_font_reps(), 1);
    EXPECT_EQ(held.bitmap(), bitmap);
    ASSERT_TRUE(held.is_loaded());
  }
  // The held handles went with the scope, and the caches must not keep entries beyond the last
  // handle.
  EXPECT_EQ(picture_cache_size(), 0u);
  EXPECT_EQ(font_cache_size(), 0u);
  EXPECT_EQ(live_font_reps(), 0);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zazaviz
