#include "canvas/picture.h"

#include <gtest/gtest.h>

#include "platform/storage/folders.h"
#include "tests/canvas/canvas_fixture.h"

namespace zazaviz {
namespace {

using test::numbered;
using test::rows;
using test::TestCanvas;

// Corners as a skin picture node gives them: x0, x1, x2, x3 and y0, y1, y2, y3.
void set_geometry(Picture& p, int x0, int x1, int x2, int x3, int y0, int y1, int y2, int y3) {
  p.set_p0({x0, y0});
  p.set_p1({x1, y1});
  p.set_p2({x2, y2});
  p.set_p3({x3, y3});
}

class PictureTest : public test::PictureFiles {
 protected:
  Picture make(const std::string& name, const platform::Bitmap& color, bool stretch = false,
               int scale = 1) {
    test_bmp::write_color(file(name), color);
    return Picture(skin(), std::u16string(name.begin(), name.end()), stretch, scale);
  }
  static std::string draw(const Picture& p, int w, int h, Point origin = {0, 0},
                          Size size = {-1, -1}) {
    TestCanvas t(w, h);
    p.draw(t.canvas, origin, size.width < 0 ? Size{w, h} : size);
    return rows(t.bitmap);
  }
};

TEST_F(PictureTest, ZeroBordersDrawTheCentreAlone) {
  Picture tiled = make("zero", numbered(2, 2));
  EXPECT_EQ(tiled.size(), (Size{2, 2}));
  EXPECT_EQ(draw(tiled, 5, 3), "ababa/cdcdc/ababa/");
  Picture stretched(tiled);
  stretched.set_stretch(true);
  EXPECT_EQ(draw(stretched, 4, 3), "aabb/aabb/ccdd/");
}

TEST_F(PictureTest, NinePartsTileCutAtTheEdges) {
  Picture p = make("nine", numbered(4, 4));
  set_geometry(p, 0, 1, 3, 4, 0, 1, 3, 4);
  // Corners unscaled; edges and centre tiled from their top-left, the last tile cut.
  EXPECT_EQ(draw(p, 7, 6),
            "abcbcbd/"
            "efgfgfh/"
            "ijkjkjl/"
            "efgfgfh/"
            "ijkjkjl/"
            "mnononp/");
}

TEST_F(PictureTest, NinePartsStretch) {
  Picture p = make("nine", numbered(4, 4), true);
  set_geometry(p, 0, 1, 3, 4, 0, 1, 3, 4);
  EXPECT_EQ(draw(p, 6, 6),
            "abbccd/"
            "effggh/"
            "effggh/"
            "ijjkkl/"
            "ijjkkl/"
            "mnnoop/");
}

TEST_F(PictureTest, BordersShrinkWithTheOddPixelFromRightAndBottom) {
  // One row: left border 3, no centre, right border 3 (a b c | d e f).
  Picture wide = make("wide", numbered(6, 1));
  set_geometry(wide, 0, 3, 3, 6, 0, 0, 1, 1);
  // One column: top border 3, bottom border 3.
  Picture tall = make("tall", numbered(1, 6));
  set_geometry(tall, 0, 0, 1, 1, 0, 3, 3, 6);
  struct Case {
    int extent;
    std::string across;  // the row drawn `extent` wide
  } cases[] = {
      {6, "abcdef"}, {5, "abcef"},  // excess 1: the right border gives up the pixel
      {4, "abef"},   {3, "abf"},   {2, "af"}, {1, "a"},  // excess 5: left 3 - 2, right 3 - 3
  };
  for (const Case& c : cases) {
    EXPECT_EQ(draw(wide, c.extent, 1), c.across + "/") << c.extent;
    std::string down;
    for (char ch : c.across) down += std::string(1, ch) + "/";
    EXPECT_EQ(draw(tall, 1, c.extent), down) << c.extent;
  }
}

TEST_F(PictureTest, DestinationNarrowerThanOneBorder) {
  Picture left_wide = make("lw", numbered(6, 1));
  set_geometry(left_wide, 0, 5, 5, 6, 0, 0, 1, 1);  // left 5, right 1
  EXPECT_EQ(draw(left_wide, 2, 1), "ab/");          // left takes the whole width
  Picture right_wide = make("rw", numbered(6, 1));
  set_geometry(right_wide, 0, 1, 1, 6, 0, 0, 1, 1);  // left 1, right 5
  EXPECT_EQ(draw(right_wide, 2, 1), "ef/");
}

TEST_F(PictureTest, ZeroSizeDestinationsDrawNothing) {
  Picture plain = make("plain", numbered(2, 2));
  Picture alpha = make("alpha", numbered(2, 2));
  test_bmp::write_mask8(file("alpha2_8"), 2, 2, {255, 255, 255, 255});
  Picture alpha2 = make("alpha2", numbered(2, 2));
  ASSERT_TRUE(alpha2.bitmap()->alpha_mask);
  for (const Picture* p : {&plain, &alpha2}) {
    for (Size s : {Size{0, 3}, Size{3, 0}, Size{-2, 3}, Size{0, 0}}) {
      TestCanvas t(3, 3, 0x77);
      p->draw(t.canvas, {0, 0}, s);
      for (std::uint32_t px : t.bitmap.pixels()) EXPECT_EQ(px, 0x77u);
    }
  }
}

TEST_F(PictureTest, OnePixelPiecesAtScaleTwoFillWithTheirTopLeftPixel) {
  // A 3 x 3 skin picture drawn for scale 2: 1-pixel borders and centre, 2 x 2 bitmap pixels each.
  platform::Bitmap big(6, 6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x)
      big.set_pixel(x, y, static_cast<std::uint32_t>(0x100 * (y + 1) + x));
  test_bmp::write_color(file("dot_x2"), big);
  Picture p(skin(), u"dot", false, 2);
  ASSERT_TRUE(p.is_loaded());
  set_geometry(p, 0, 2, 4, 6, 0, 2, 4, 6);
  TestCanvas t(10, 9);
  p.draw(t.canvas, {0, 0}, {10, 9});
  const auto at = [&](int x, int y) { return t.bitmap.pixel(x, y); };
  for (int y = 2; y < 7; ++y)
    for (int x = 2; x < 8; ++x) EXPECT_EQ(at(x, y), big.pixel(2, 2)) << x << "," << y;
  for (int y = 2; y < 7; ++y) {
    EXPECT_EQ(at(0, y), big.pixel(0, 2));
    EXPECT_EQ(at(1, y), big.pixel(0, 2));
    EXPECT_EQ(at(8, y), big.pixel(4, 2));
    EXPECT_EQ(at(9, y), big.pixel(4, 2));
  }
  for (int x = 2; x < 8; ++x) {
    EXPECT_EQ(at(x, 0), big.pixel(2, 0));
    EXPECT_EQ(at(x, 1), big.pixel(2, 0));
    EXPECT_EQ(at(x, 7), big.pixel(2, 4));
    EXPECT_EQ(at(x, 8), big.pixel(2, 4));
  }
  // Corners are copied as they are.
  EXPECT_EQ(at(1, 0), big.pixel(1, 0));
  EXPECT_EQ(at(9, 8), big.pixel(5, 5));
  EXPECT_EQ(at(8, 7), big.pixel(4, 4));
}

TEST_F(PictureTest, OneBitMaskIsOredThenAnded) {
  // Transparent pixels are white in the colour file; a coloured one under a black mask pixel
  // shows the AND: the destination survives only where the colour has bits.
  platform::Bitmap color(3, 1);
  color.set_pixel(0, 0, 0x112233);
  color.set_pixel(1, 0, 0xFFFFFF);
  color.set_pixel(2, 0, 0x00FF00);
  test_bmp::write_mask1(file("masked_1"), 3, 1, {1, 0, 0});
  Picture p = make("masked", color);
  ASSERT_TRUE(p.bitmap()->mask);
  EXPECT_FALSE(p.bitmap()->alpha_mask);
  TestCanvas t(3, 1, 0x445566);
  p.draw(t.canvas, {0, 0}, {3, 1});
  EXPECT_EQ(t.bitmap.pixel(0, 0), 0x112233u);
  EXPECT_EQ(t.bitmap.pixel(1, 0), 0x445566u);
  EXPECT_EQ(t.bitmap.pixel(2, 0), 0x005500u);
}

TEST_F(PictureTest, OnePixelCentreHonoursTheMask) {
  platform::Bitmap color(1, 1, 0x123456);
  test_bmp::write_mask1(file("opaque_1"), 1, 1, {1});
  test_bmp::write_mask1(file("clear_1"), 1, 1, {0});
  Picture opaque = make("opaque", color), clear = make("clear", color);
  TestCanvas t(2, 2, 0x777777);
  clear.draw(t.canvas, {0, 0}, {2, 2});
  EXPECT_EQ(t.bitmap.pixel(1, 1), 0x777777u);
  opaque.draw(t.canvas, {0, 0}, {2, 2});
  EXPECT_EQ(t.bitmap.pixel(1, 1), 0x123456u);
}

TEST_F(PictureTest, AlphaBlendFormula) {
  // out = (D * 256 + (S - D) * A) / 256 per channel.
  platform::Bitmap color(4, 1);
  color.set_pixel(0, 0, 0x804020);
  color.set_pixel(1, 0, 0xFF00FF);
  color.set_pixel(2, 0, 0xFF0000);
  color.set_pixel(3, 0, 0x0000FF);
  test_bmp::write_mask8(file("blend_8"), 4, 1, {128, 0, 255, 1});
  Picture p = make("blend", color);
  ASSERT_TRUE(p.bitmap()->alpha_mask);
  TestCanvas t(5, 1, 0x204080);
  t.bitmap.set_pixel(2, 0, 0x000000);
  p.draw(t.canvas, {0, 0}, {4, 1});
  EXPECT_EQ(t.bitmap.pixel(0, 0), 0x504050u);  // r (32*256 + 96*128) / 256 = 80, b 80, g 64
  EXPECT_EQ(t.bitmap.pixel(1, 0), 0x204080u);  // A = 0
  EXPECT_EQ(t.bitmap.pixel(2, 0), 0xFE0000u);  // A = 255 over black: 255 * 255 / 256 = 254
  EXPECT_EQ(t.bitmap.pixel(3, 0), 0x1F3F80u);  // A = 1: (32*256 - 32) / 256 = 31, 63, 128
  EXPECT_EQ(t.bitmap.pixel(4, 0), 0x204080u);  // outside the destination
}

TEST_F(PictureTest, AlphaPictureIsDrawnUnderTheClipAndTiled) {
  platform::Bitmap color(2, 1);
  color.set_pixel(0, 0, 0xFF0000);
  color.set_pixel(1, 0, 0x0000FF);
  test_bmp::write_mask8(file("a2_8"), 2, 1, {255, 0});
  Picture p = make("a2", color);
  TestCanvas t(6, 1, 0x000000);
  t.canvas.push_clip({1, 0}, {4, 1});
  p.draw(t.canvas, {0, 0}, {6, 1});
  EXPECT_EQ(t.bitmap.pixel(0, 0), 0u);  // clipped
  EXPECT_EQ(t.bitmap.pixel(1, 0), 0u);  // transparent
  EXPECT_EQ(t.bitmap.pixel(2, 0), 0xFE0000u);
  EXPECT_EQ(t.bitmap.pixel(4, 0), 0xFE0000u);
  EXPECT_EQ(t.bitmap.pixel(5, 0), 0u);  // clipped
}

TEST_F(PictureTest, AlphaPictureHangingOffTheCanvasKeepsItsMapping) {
  platform::Bitmap color(2, 1);
  color.set_pixel(0, 0, 0xFF0000);
  color.set_pixel(1, 0, 0x0000FF);
  test_bmp::write_mask8(file("off_8"), 2, 1, {255, 255});
  Picture p = make("off", color, true);
  TestCanvas t(4, 1, 0);
  p.draw(t.canvas, {-2, 0}, {6, 1});           // destination columns 2..5 land on the canvas
  EXPECT_EQ(t.bitmap.pixel(0, 0), 0xFE0000u);  // 2 * 2 / 6 = 0
  EXPECT_EQ(t.bitmap.pixel(1, 0), 0x0000FEu);  // 3 * 2 / 6 = 1
  EXPECT_EQ(t.bitmap.pixel(3, 0), 0x0000FEu);
}

TEST_F(PictureTest, AlphaOnePixelPiecesKeepTheMaskLevel) {
  // 3 x 3 with one-pixel edges and centre: every piece goes the solid-fill way.
  platform::Bitmap color(3, 3, 0xFF0000);
  test_bmp::write_mask8(file("soft_8"), 3, 3, {255, 255, 255, 255, 128, 255, 255, 255, 255});
  Picture p = make("soft", color);
  set_geometry(p, 0, 1, 2, 3, 0, 1, 2, 3);
  TestCanvas t(5, 5, 0);
  p.draw(t.canvas, {0, 0}, {5, 5});
  EXPECT_EQ(t.bitmap.pixel(2, 2), 0x7F0000u);  // centre at level 128: 255 * 128 / 256
  EXPECT_EQ(t.bitmap.pixel(0, 2), 0xFE0000u);  // left edge at level 255
  EXPECT_EQ(t.bitmap.pixel(2, 0), 0xFE0000u);  // top edge
}

TEST_F(PictureTest, TransparencyFollowsTheDrawnLayout) {
  // Mask x: 0 opaque, 1 transparent, 2 opaque, 3 opaque; borders of 1 around a 2-wide centre.
  test_bmp::write_mask1(file("hit_1"), 4, 1, {1, 0, 1, 1});
  Picture tiled = make("hit", numbered(4, 1));
  set_geometry(tiled, 0, 1, 3, 4, 0, 0, 1, 1);
  Picture stretched(tiled);
  stretched.set_stretch(true);
  const Point origin{10, 5};
  const Size size{8, 1};
  struct Case {
    int x;
    bool tiled, stretched;
  } cases[] = {
      {9, true, true},     // left of the destination
      {10, false, false},  // left border
      {11, true, true},    // off = lead: first centre pixel, transparent
      {12, false, true},   // tiled 1 + 1 % 2 = 2; stretched 1 + 1 * 2 / 6 = 1
      {13, true, true},    // tiled 1 + 2 % 2 = 1; stretched 1 + 2 * 2 / 6 = 1
      {14, false, false},  // stretched 1 + 3 * 2 / 6 = 2
      {17, false, false},  // right border
      {18, true, true},    // right of the destination
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tiled.is_transparent_at({c.x, 5}, origin, size), c.tiled) << c.x;
    EXPECT_EQ(stretched.is_transparent_at({c.x, 5}, origin, size), c.stretched) << c.x;
  }
  EXPECT_TRUE(tiled.is_transparent_at({12, 6}, origin, size));  // below
}

TEST_F(PictureTest, EmptyTiledCentreMapsToBitmapColumnZero) {
  // No centre: left border 1, right border 2. Mask column 0 is the only transparent one.
  test_bmp::write_mask1(file("gap_1"), 3, 1, {0, 1, 1});
  Picture p = make("gap", numbered(3, 1));
  set_geometry(p, 0, 1, 1, 3, 0, 0, 1, 1);
  EXPECT_TRUE(p.is_transparent_at({3, 0}, {0, 0}, {8, 1}));   // between the borders: column 0
  EXPECT_FALSE(p.is_transparent_at({1, 0}, {0, 0}, {8, 1}));  // off = lead: column 1
  EXPECT_FALSE(p.is_transparent_at({7, 0}, {0, 0}, {8, 1}));
}

// A plain picture keeps what it drew at a size: drawn there again, whole, in part under a clip or
// at another origin, it gives the pixels of the first drawing; one with an empty centre keeps
// nothing and still shows what lies under its gap.
TEST_F(PictureTest, DrawingAgainAtASizeGivesTheSamePixels) {
  Picture p = make("again", numbered(4, 4), true);
  set_geometry(p, 0, 1, 3, 4, 0, 1, 3, 4);
  EXPECT_TRUE(p.covers({7, 5}));
  const std::string once = draw(p, 7, 5);
  EXPECT_EQ(once, "abbbccd/efffggh/efffggh/ijjjkkl/mnnnoop/");
  EXPECT_EQ(draw(p, 7, 5), once);
  TestCanvas t(9, 6);
  t.canvas.push_clip({3, 2}, {4, 2});
  p.draw(t.canvas, {2, 1}, {7, 5});
  EXPECT_EQ(rows(t.bitmap), "........./........./...fffg../...fffg../........./........./");
  // No centre (left border 1, right border 2): nothing kept, the gap shows the canvas.
  Picture gap = make("gap", numbered(3, 1));
  set_geometry(gap, 0, 1, 1, 3, 0, 0, 1, 1);
  EXPECT_FALSE(gap.covers({8, 1}));
  for (int i = 0; i < 2; ++i) {
    TestCanvas u(8, 1, 5);
    gap.draw(u.canvas, {0, 0}, {8, 1});
    EXPECT_EQ(rows(u.bitmap), "aeeeeebc/");
  }
}

TEST_F(PictureTest, WithoutMaskOnlyOutsideIsTransparent) {
  Picture p = make("solid", numbered(2, 2));
  EXPECT_FALSE(p.is_transparent_at({0, 0}, {0, 0}, {4, 4}));
  EXPECT_FALSE(p.is_transparent_at({3, 3}, {0, 0}, {4, 4}));
  EXPECT_TRUE(p.is_transparent_at({4, 3}, {0, 0}, {4, 4}));
  EXPECT_TRUE(Picture().is_transparent_at({0, 0}, {0, 0}, {4, 4}));
  Picture missing(skin(), u"missing", false, 1);
  EXPECT_FALSE(missing.is_loaded());
  EXPECT_TRUE(missing.is_transparent_at({0, 0}, {0, 0}, {4, 4}));
  TestCanvas t(2, 2, 5);
  missing.draw(t.canvas, {0, 0}, {2, 2});
  Picture().draw(t.canvas, {0, 0}, {2, 2});
  EXPECT_EQ(rows(t.bitmap), "ee/ee/");
}

class PictureLoadTest : public PictureTest {};

TEST_F(PictureLoadTest, ScaleEnlargesColourAndMask) {
  test_bmp::write_mask1(file("up_1"), 2, 1, {1, 0});
  Picture p = make("up", numbered(2, 1), false, 3);
  ASSERT_TRUE(p.is_loaded());
  const PictureBitmap& b = *p.bitmap();
  EXPECT_EQ(b.width, 2);  // as loaded
  EXPECT_EQ(b.height, 1);
  EXPECT_EQ(b.scale, 3);
  EXPECT_EQ(rows(*b.color), "aaabbb/aaabbb/aaabbb/");
  ASSERT_TRUE(b.mask);
  EXPECT_EQ(b.mask->pixel(2, 2), 0xFFFFFFu);
  EXPECT_EQ(b.mask->pixel(3, 0), 0u);
  // A Picture made from a key has no borders: the recorded size.
  EXPECT_EQ(p.size(), (Size{2, 1}));
}

TEST_F(PictureLoadTest, PreScaledVariantIsUsedUnchanged) {
  test_bmp::write_color(file("pre"), numbered(1, 1));
  test_bmp::write_color(file("pre_x2"), numbered(3, 2));
  Picture p(skin(), u"pre", false, 2);
  ASSERT_TRUE(p.is_loaded());
  EXPECT_EQ(rows(*p.bitmap()->color), "abc/def/");
  EXPECT_EQ(p.bitmap()->width, 3);
  // At scale 1 the plain file.
  Picture one(skin(), u"pre", false, 1);
  EXPECT_EQ(rows(*one.bitmap()->color), "a/");
}

TEST_F(PictureLoadTest, OneBitMaskWinsOverAlphaMask) {
  test_bmp::write_mask1(file("both_1"), 1, 1, {1});
  test_bmp::write_mask8(file("both_8"), 1, 1, {7});
  Picture p = make("both", numbered(1, 1));
  EXPECT_FALSE(p.bitmap()->alpha_mask);
  test_bmp::write_mask8(file("only_8"), 1, 1, {7});
  Picture q = make("only", numbered(1, 1));
  EXPECT_TRUE(q.bitmap()->alpha_mask);
  EXPECT_EQ(q.bitmap()->mask->pixel(0, 0), 0x070707u);
}

TEST_F(PictureLoadTest, PathsTakeTheSkinFilesFolderWithEitherSeparator) {
  test_bmp::write_color(file("sep"), numbered(1, 1));
  std::u16string win = skin();
  win[win.rfind(u'/')] = u'\\';
  EXPECT_TRUE(Picture(win, u"sep", false, 1).is_loaded());
  EXPECT_FALSE(Picture(u"test.skin", u"sep", false, 1).is_loaded());  // no folder: the cwd
}

TEST_F(PictureLoadTest, NamesOnlyReachTheSkinFolderAndBelow) {
  std::filesystem::create_directories(dir_ + "/inner/sub");
  std::filesystem::create_directories(dir_ + "/sub");
  test_bmp::write_color(dir_ + "/sub/ok.bmp", numbered(1, 1));
  test_bmp::write_color(dir_ + "/outside.bmp", numbered(1, 1));
  const std::string inner = dir_ + "/inner/test.skin";
  const std::u16string skin_in_inner(inner.begin(), inner.end());
  ASSERT_TRUE(Picture(skin(), u"sub/ok", false, 1).is_loaded());
  ASSERT_TRUE(Picture(skin(), u"sub\\ok", false, 1).is_loaded());
  const std::string absolute = dir_ + "/outside";
  struct Case {
    std::u16string name;
  } refused[] = {
      {u"../outside"}, {u"sub/../../outside"}, {u"..\\outside"}, {u".."}, {u""},
  };
  for (const Case& c : refused) {
    EXPECT_FALSE(Picture(skin_in_inner, c.name, false, 1).is_loaded())
        << std::string(c.name.begin(), c.name.end());
  }
  // After the skin's folder, an absolute name or a macro is text inside that folder.
  EXPECT_FALSE(Picture(skin_in_inner, std::u16string(absolute.begin(), absolute.end()), false, 1)
                   .is_loaded());
  EXPECT_FALSE(Picture(skin_in_inner, u"%windows%/outside", false, 1).is_loaded());
}

TEST_F(PictureLoadTest, PercentColonAndLeadingSeparatorAreOrdinaryText) {
  std::filesystem::create_directories(dir_ + "/%windows%");
  for (const char* name : {"vol100%", "x%", "%a%", "a:b", "%windows%/in", "lead", "a..b"})
    test_bmp::write_color(file(name), numbered(1, 1));
  for (const char16_t* name :
       {u"vol100%", u"x%", u"%a%", u"a:b", u"%windows%/in", u"/lead", u"\\lead", u"a..b"}) {
    const std::u16string n(name);
    EXPECT_TRUE(Picture(skin(), n, false, 1).is_loaded()) << std::string(n.begin(), n.end());
  }
}

TEST_F(PictureLoadTest, WithoutAFolderTheNameMayNotStartThePathWithAMacroOrARoot) {
  // A skin path without a folder part: the name starts the assembled path.
  const std::string windows = platform::special_folder(platform::Folder::windows);
  platform::override_folder(platform::Folder::windows, dir_);
  test_bmp::write_color(dir_ + "/outside.bmp", numbered(1, 1));
  const std::string absolute = dir_ + "/outside";
  EXPECT_FALSE(Picture(u"test.skin", u"%windows%/outside", false, 1).is_loaded());
  EXPECT_FALSE(Picture(u"test.skin", std::u16string(absolute.begin(), absolute.end()), false, 1)
                   .is_loaded());
  platform::override_folder(platform::Folder::windows, windows);
}

TEST_F(PictureTest, CacheSharesOneBitmapAndReleasesItAfterTheLastHandle) {
  const Picture keep_cache_alive;
  test_bmp::write_color(file("shared"), numbered(2, 2));
  auto first = std::make_unique<Picture>(skin(), u"shared", false, 1);
  auto second = std::make_unique<Picture>(skin(), u"shared", true, 1);
  EXPECT_EQ(first->bitmap(), second->bitmap());
  EXPECT_EQ(picture_cache_size(), 1u);
  // Another scale is another key.
  Picture other(skin(), u"shared", false, 2);
  EXPECT_EQ(picture_cache_size(), 2u);
  other = Picture();
  EXPECT_EQ(picture_cache_size(), 1u);

  first.reset();
  EXPECT_EQ(picture_cache_size(), 1u);
  EXPECT_EQ(draw(*second, 2, 2), "ab/cd/");
  second.reset();
  EXPECT_EQ(picture_cache_size(), 0u);
  // The file is read again for a new handle.
  test_bmp::write_color(file("shared"), numbered(1, 1));
  EXPECT_EQ(Picture(skin(), u"shared", false, 1).size(), (Size{1, 1}));
}

TEST_F(PictureTest, CacheLivesWithTheLastPictureObject) {
  ASSERT_EQ(picture_cache_size(), 0u);
  {
    Picture empty;
    Picture a(skin(), u"absent", false, 1);
    Picture b(a);
    EXPECT_EQ(picture_cache_size(), 1u);  // an unloaded entry is an entry too
    const Picture& same = b;
    b = same;  // assigning a handle to itself keeps its entry
    a = Picture();
    EXPECT_EQ(picture_cache_size(), 1u);
    EXPECT_EQ(b.bitmap()->width, 0);
  }
  EXPECT_EQ(picture_cache_size(), 0u);
}

}  // namespace
}  // namespace zazaviz
