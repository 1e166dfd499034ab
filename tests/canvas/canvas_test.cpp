/*
 * Checks clipping, bitmap selection, keyword lookup and named cursors on bitmaps small enough to
 * spell out as text. The clip tests fill the whole bitmap with colour value 1, which rows() prints
 * as 'a', so the letters mark exactly the pixels the clip let through. The selector tests rest on
 * a bitmap belonging to one drawing surface at a time: one shows the release at the end of a
 * scope, the other the fatal exit when the bitmap is still held elsewhere.
 */
#include "canvas/canvas.h"

#include <gtest/gtest.h>

#include "canvas/cursor.h"
#include "canvas/hdc_selector.h"
#include "canvas/keywords.h"
#include "platform/core/process.h"
#include "tests/canvas/canvas_fixture.h"

namespace zazaviz {
namespace {

using test::rows;

TEST(CanvasTest, ConstructionRectangleClipsEverything) {
  platform::Bitmap b(6, 4);
  platform::DrawContext dc(&b);
  Canvas canvas(dc, Point{1, 1}, Size{3, 2});
  canvas.fill_rect(Point{0, 0}, Size{6, 4}, Color{0, 0, 1});
  EXPECT_EQ(rows(b), "....../.aaa../.aaa../....../");
  // Right and bottom are exclusive: 1 + 3 = 4 and 1 + 2 = 3, so columns 1 to 3 and rows 1 to 2 are
  // painted.
  EXPECT_EQ(canvas.clip(), Rect(1, 1, 4, 3));
}

TEST(CanvasTest, PushesIntersectAndPopsRestore) {
  test::TestCanvas t(6, 4);
  Canvas& c = t.canvas;
  // The right edge 2 + 10 = 12 is cut to the canvas's 6. The second push ends at column 3, which
  // leaves column 2 alone.
  c.push_clip(Point{2, 1}, Size{10, 2});
  EXPECT_EQ(c.clip(), Rect(2, 1, 6, 3));
  c.push_clip(Point{0, 0}, Size{3, 3});
  EXPECT_EQ(c.clip(), Rect(2, 1, 3, 3));
  c.fill_rect(Point{0, 0}, Size{6, 4}, Color{0, 0, 1});
  EXPECT_EQ(rows(t.bitmap), "....../..a.../..a.../....../");
  c.pop_clip();
  EXPECT_EQ(c.clip(), Rect(2, 1, 6, 3));
  c.pop_clip();
  EXPECT_EQ(c.clip(), Rect(0, 0, 6, 4));
  c.pop_clip();  // the construction rectangle stays
  EXPECT_EQ(c.clip(), Rect(0, 0, 6, 4));
}

TEST(CanvasTest, DisjointPushesAreEmptyAtTheirTopLeft) {
  struct Case {
    Point origin;
    Size size;
    // The larger left and the larger top of the two rectangles, with no extent on either axis. {1,
    // 5} shares column 1 with the clip, yet its width must collapse too.
    Rect expected;
  } cases[] = {
      {{4, 3}, {5, 5}, {4, 3, 4, 3}},   // below and right of the clip (0..3, 0..2)
      {{-5, 0}, {2, 2}, {0, 0, 0, 0}},  // left of it
      {{1, 1}, {0, 5}, {1, 1, 1, 1}},   // zero width
      {{1, 5}, {1, 1}, {1, 5, 1, 5}},   // overlaps in x only
  };
  for (const Case& k : cases) {
    test::TestCanvas t(6, 4);
    t.canvas.push_clip(Point{0, 0}, Size{3, 2});
    t.canvas.push_clip(k.origin, k.size);
    EXPECT_EQ(t.canvas.clip(), k.expected);
    EXPECT_TRUE(t.canvas.clip().empty());
    t.canvas.fill_rect(Point{0, 0}, Size{6, 4}, Color{0, 0, 1});
    EXPECT_EQ(rows(t.bitmap), "....../....../....../....../");
    // Pushing into an empty clip stays empty.
    t.canvas.push_clip(Point{0, 0}, Size{6, 4});
    EXPECT_TRUE(t.canvas.clip().empty());
    t.canvas.pop_clip();
    // The push made on an empty clip took its own stack entry, so two pops are needed to get back
    // to the 3 x 2 clip.
    t.canvas.pop_clip();
    EXPECT_EQ(t.canvas.clip(), Rect(0, 0, 3, 2));
  }
}

TEST(HDCSelectorTest, SelectsAndRestores) {
  platform::Bitmap b(2, 2, 9);
  platform::DrawContext screen;
  {
    HDCSelector none(screen, nullptr);
    EXPECT_EQ(none.dc(), nullptr);
    HDCSelector s(screen, &b);
    ASSERT_NE(s.dc(), nullptr);
    EXPECT_EQ(platform::get_pixel(*s.dc(), 1, 1), 9u);
  }
  // Released: another surface may take the bitmap now.
  platform::DrawContext other;
  EXPECT_TRUE(other.select_bitmap(&b));
}

// Selects a bitmap that another surface holds.
void select_held_bitmap() {
  platform::Bitmap b(2, 2);
  platform::DrawContext holder;
  platform::DrawContext screen;
  holder.select_bitmap(&b);
  // `holder` keeps the bitmap until the function ends, so this selection can't succeed.
  HDCSelector s(screen, &b);
}

TEST(HDCSelectorDeathTest, ABitmapHeldByAnotherSurfaceIsFatal) {
  EXPECT_EXIT(select_held_bitmap(), ::testing::ExitedWithCode(platform::kFatalExitStatus), "");
}

TEST(KeywordTest, AlignmentNamesAreExact) {
  HAlignment h = HAlignment::CENTER;
  EXPECT_TRUE(find_keyword(kHAlignmentNames, u"RIGHT", h));
  EXPECT_EQ(h, HAlignment::RIGHT);
  EXPECT_FALSE(find_keyword(kHAlignmentNames, u"right", h));
  // A failed lookup leaves the output untouched, so a default set beforehand survives an unknown
  // name.
  EXPECT_EQ(h, HAlignment::RIGHT);
  VAlignment v = VAlignment::TOP;
  EXPECT_TRUE(find_keyword(kVAlignmentNames, u"VCENTER", v));
  EXPECT_EQ(v, VAlignment::VCENTER);
  EXPECT_EQ(static_cast<int>(VAlignment::BOTTOM), 2);
}

TEST(CursorTest, NamesMapToStandardCursors) {
  EXPECT_EQ(cursor_by_name(u"HAND"), platform::load_cursor(platform::CursorKind::kHand));
  EXPECT_EQ(cursor_by_name(u"APPSTARTING")->kind, platform::CursorKind::kAppStarting);
  EXPECT_EQ(cursor_by_name(u"SIZENWSE")->kind, platform::CursorKind::kSizeNWSE);
  EXPECT_EQ(cursor_by_name(u"hand"), nullptr);
  EXPECT_EQ(cursor_by_name(u""), nullptr);
  set_cursor(cursor_by_name(u"WAIT"));
  EXPECT_EQ(platform::shown_cursor()->kind, platform::CursorKind::kWait);
  // WAIT is shown first, so the arrow seen next must come from the null call.
  set_cursor(nullptr);
  EXPECT_EQ(platform::shown_cursor()->kind, platform::CursorKind::kArrow);
}

}  // namespace
}  // namespace zazaviz
