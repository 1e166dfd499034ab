#include "canvas/face_cache.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/canvas/canvas_fixture.h"

namespace zazaviz {
namespace {

FaceKey key(std::int64_t look, std::u16string_view text = u"") {
  FaceKey k;
  k.add(look);
  k.text = text;
  return k;
}

// A cache on a 6 x 4 canvas; each face is filled with its look's number as the colour.
struct Faces {
  // Paints face `look` at (1, 1), 4 x 2, and answers whether it was drawn anew.
  bool paint(std::int64_t look, std::u16string_view text = u"", Size size = {4, 2}) {
    const int before = draws;
    const auto draw = [&](Canvas& own) {
      ++draws;
      own.fill_rect({0, 0}, size, Color{0, 0, static_cast<std::uint8_t>(look)});
    };
    EXPECT_TRUE(cache.paint(target.canvas, {1, 1}, size, key(look, text), draw));
    return draws != before;
  }
  test::TestCanvas target{6, 4};
  FaceCache cache;
  int draws = 0;
};

TEST(FaceCacheTest, AFaceIsDrawnOnceAndCopiedWhileItsKeyHolds) {
  Faces f;
  EXPECT_TRUE(f.paint(7));
  EXPECT_FALSE(f.paint(7));
  EXPECT_EQ(test::rows(f.target.bitmap), "....../.gggg./.gggg./....../");
  // The text counts by its characters, not by where they are kept.
  std::u16string a = u"tempo", b = u"tempo";
  EXPECT_TRUE(f.paint(7, a));
  EXPECT_FALSE(f.paint(7, b));
  EXPECT_TRUE(f.paint(7, u"tempi"));
  EXPECT_TRUE(f.paint(7, u"tempi", {3, 2}));  // another size
  f.cache.clear();
  EXPECT_FALSE(f.cache.holds(key(7, u"tempi"), {3, 2}));
  EXPECT_TRUE(f.paint(7, u"tempi", {3, 2}));
}

TEST(FaceCacheTest, KeepsThreeFacesAndDropsTheLeastRecentlyPainted) {
  static_assert(FaceCache::kFaces == 3);
  Faces f;
  // Two looks in turn (a pulse): each is drawn once.
  for (int i = 0; i < 4; ++i) {
    f.paint(1);
    f.paint(2);
  }
  EXPECT_EQ(f.draws, 2);
  EXPECT_TRUE(f.paint(3));
  EXPECT_FALSE(f.paint(1));  // 1 is now the most recent, 2 the least
  EXPECT_EQ(test::rows(f.target.bitmap), "....../.aaaa./.aaaa./....../");
  EXPECT_TRUE(f.paint(4));
  for (auto [look, held] : {std::pair{1, true}, {2, false}, {3, true}, {4, true}})
    EXPECT_EQ(f.cache.holds(key(look), {4, 2}), held) << look;
}

TEST(FaceCacheTest, CopiesOnlyUnderTheClip) {
  Faces f;
  f.target.canvas.push_clip({2, 0}, {2, 4});
  f.paint(1);
  f.target.canvas.pop_clip();
  EXPECT_EQ(test::rows(f.target.bitmap), "....../..aa../..aa../....../");
}

}  // namespace
}  // namespace zazaviz
