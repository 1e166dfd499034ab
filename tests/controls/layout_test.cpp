#include "controls/layout.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace zazaviz {
namespace {

using ::testing::ElementsAre;

// Every character 10 pixels wide.
int ten_each(std::u16string_view s) {
  return static_cast<int>(s.size()) * 10;
}

std::vector<std::string> wrap(const std::u16string& text, int chars) {
  std::vector<std::string> out;
  for (const std::u16string& line : wrap_text(text, chars * 10, ten_each))
    out.emplace_back(line.begin(), line.end());
  return out;
}

TEST(WrapTextTest, BreaksAtTheTokenAtLineFeedsAndWhereLinesGetTooWide) {
  struct Case {
    const char16_t* text;
    int chars;
    std::vector<std::string> lines;
  } cases[] = {
      {u"one\\ntwo", 20, {"one", "two"}},
      {u"one\\n\\ntwo", 20, {"one", "", "two"}},
      {u"one\\n", 20, {"one", ""}},
      {u"", 20, {""}},
      {u"a\nb", 20, {"a", "b"}},
      {u"a\n\nb", 20, {"a", "", "b"}},
      {u"aaaa bb cc", 5, {"aaaa", "bb cc"}},
      {u"aaaa bb cc dd", 5, {"aaaa", "bb cc", "dd"}},
      {u"abcdefghij", 3, {"abcdefghij"}},  // a word wider than the frame stays whole
      {u"ab abcdefghij cd", 3, {"ab", "abcdefghij", "cd"}},
      {u"fits exactly", 12, {"fits exactly"}},
      {u"tab\tsplit", 4, {"tab", "split"}},   // any character up to 32 breaks
      {u"back\\slash", 20, {"back\\slash"}},  // a backslash alone is no token
  };
  for (const Case& c : cases) {
    const std::u16string text = c.text;
    EXPECT_EQ(wrap(text, c.chars), c.lines) << std::string(text.begin(), text.end());
  }
}

TEST(FrameRowsTest, SeveralLinesAreCentredAndStartAtTheTopInsetWhenTooTall) {
  // A 100 x 60 frame at (10, 20) with insets (2, 4) top-left and (3, 6) bottom-right.
  const Point at{10, 20};
  const Size size{100, 60};
  FrameRows two = frame_rows(at, size, {2, 4}, {3, 6}, VAlignment::VCENTER, {10, 10});
  ASSERT_EQ(two.lines.size(), 2u);
  EXPECT_EQ(two.lines[0], Rect(Point{12, 20 + 4 + 20}, Size{95, 60 - 24 - 6}));  // (60-20)/2 = 20
  EXPECT_EQ(two.lines[1].top, 20 + 24 + 10);
  EXPECT_FALSE(two.cut);

  FrameRows top = frame_rows(at, size, {2, 4}, {3, 6}, VAlignment::TOP, {10, 10});
  EXPECT_EQ(top.lines[0].top, 24);
  FrameRows bottom = frame_rows(at, size, {2, 4}, {3, 6}, VAlignment::BOTTOM, {10, 10});
  EXPECT_EQ(bottom.lines[0].top, 20 + 60 - 6 - 20);

  // Seven lines of 10 in 60: the block starts at the top inset; five fit, the sixth is cut and
  // the ellipsis row ends at the bottom inset.
  FrameRows tall =
      frame_rows(at, size, {2, 4}, {3, 6}, VAlignment::VCENTER, {10, 10, 10, 10, 10, 10, 10});
  EXPECT_EQ(tall.lines.size(), 5u);
  EXPECT_EQ(tall.lines[0].top, 24);
  EXPECT_TRUE(tall.cut);
  EXPECT_EQ(tall.ellipsis, Rect(Point{12, 20 + 60 - 6 - 10}, Size{95, 10}));
}

TEST(FitPictureTest, ShrinksByOneFactorOnlyAndAligns) {
  // Wider than the control only: both directions by 50 / 100.
  EXPECT_EQ(fit_picture({0, 0}, {50, 100}, {100, 50}, HAlignment::CENTER, VAlignment::VCENTER),
            Rect(Point{0, 37}, Size{50, 25}));
  // Smaller: its own size, centred.
  EXPECT_EQ(fit_picture({10, 10}, {100, 100}, {20, 10}, HAlignment::CENTER, VAlignment::VCENTER),
            Rect(Point{50, 55}, Size{20, 10}));
  EXPECT_EQ(fit_picture({10, 10}, {100, 100}, {20, 10}, HAlignment::LEFT, VAlignment::TOP),
            Rect(Point{10, 10}, Size{20, 10}));
  EXPECT_EQ(fit_picture({10, 10}, {100, 100}, {20, 10}, HAlignment::RIGHT, VAlignment::BOTTOM),
            Rect(Point{90, 100}, Size{20, 10}));
  // Taller and wider: the smaller factor; sizes truncated.
  EXPECT_EQ(fit_picture({0, 0}, {30, 20}, {90, 30}, HAlignment::LEFT, VAlignment::TOP),
            Rect(Point{0, 0}, Size{30, 10}));
  EXPECT_TRUE(fit_picture({0, 0}, {30, 20}, {0, 30}, HAlignment::LEFT, VAlignment::TOP).empty());
}

TEST(ProgressValueTest, PlacesTheThumbCentreUnderThePoint) {
  const Point at{10, 20};
  const Size bar{110, 30};  // horizontal: 100 to move in with a 10-pixel thumb
  struct Case {
    int orientation;
    Point point;
    double value;
  } cases[] = {
      {3, {10, 25}, 0.0},  {3, {14, 25}, 0.0},                        // left of half the thumb
      {3, {65, 25}, 0.5},  {3, {115, 25}, 1.0}, {3, {500, 25}, 1.0},  // past the end
      {1, {115, 25}, 0.0}, {1, {65, 25}, 0.5},  {1, {15, 25}, 1.0},
      {7, {65, 25}, 0.0},  // no such orientation
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(progress_value_at(c.orientation, c.point, at, bar, 10), c.value)
        << c.orientation << " at " << c.point.x;
  const Size column{30, 110};
  EXPECT_DOUBLE_EQ(progress_value_at(0, {25, 75}, at, column, 10), 0.5);
  EXPECT_DOUBLE_EQ(progress_value_at(2, {25, 25}, at, column, 10), 1.0);
  // A thumb as long as the bar leaves nothing to move in: 0 everywhere.
  for (int x : {0, 10, 60, 119, 400})
    EXPECT_DOUBLE_EQ(progress_value_at(3, {x, 25}, at, bar, 110), 0.0);
}

TEST(ProgressLayoutTest, FourOrientations) {
  const Point at{0, 0};
  ProgressLayout right = progress_layout(3, at, {110, 8}, 10, 0.25);
  EXPECT_TRUE(right.progress_below);
  EXPECT_EQ(right.part, Rect(Point{0, 0}, Size{25, 8}));
  EXPECT_EQ(right.thumb, Rect(Point{25, 0}, Size{10, 8}));
  // Leftwards: at 0 the thumb is at the right end, the unfilled part everything left of it.
  ProgressLayout left0 = progress_layout(1, at, {110, 8}, 10, 0.0);
  EXPECT_FALSE(left0.progress_below);
  EXPECT_EQ(left0.part, Rect(Point{0, 0}, Size{100, 8}));
  EXPECT_EQ(left0.thumb, Rect(Point{100, 0}, Size{10, 8}));
  ProgressLayout left1 = progress_layout(1, at, {110, 8}, 10, 1.0);
  EXPECT_EQ(left1.part.width(), 0);
  EXPECT_EQ(left1.thumb, Rect(Point{0, 0}, Size{10, 8}));
  ProgressLayout down = progress_layout(0, at, {8, 110}, 10, 0.5);
  EXPECT_EQ(down.part, Rect(Point{0, 0}, Size{8, 50}));
  EXPECT_EQ(down.thumb, Rect(Point{0, 50}, Size{8, 10}));
  ProgressLayout up = progress_layout(2, at, {8, 110}, 10, 0.75);
  EXPECT_EQ(up.part, Rect(Point{0, 0}, Size{8, 25}));
  EXPECT_EQ(up.thumb, Rect(Point{0, 25}, Size{8, 10}));
  // A thumb as long as the bar sits at the start.
  EXPECT_EQ(progress_layout(3, at, {110, 8}, 110, 0.7).thumb, Rect(Point{0, 0}, Size{110, 8}));
}

// Thumb sizes from a skin are any 32-bit number: out of range they behave as the nearest sensible
// size, and no figure wraps (the whole 32-bit range, with the bar far from the origin too).
TEST(ProgressLayoutTest, ThumbSizesOutOfRangeActAsTheNearestSensibleSize) {
  const Point at{10, 20};
  struct Case {
    int track_size;
    int acts_as;
  } cases[] = {{INT_MIN, 0}, {-1, 0}, {-40, 0}, {111, 110}, {INT_MAX, 110}};
  for (const Case& c : cases) {
    for (int orientation : {0, 1, 2, 3}) {
      const bool vertical = orientation == 0 || orientation == 2;
      const Size bar = vertical ? Size{8, 110} : Size{110, 8};
      for (double value : {0.0, 0.4, 1.0}) {
        const ProgressLayout got = progress_layout(orientation, at, bar, c.track_size, value);
        const ProgressLayout want = progress_layout(orientation, at, bar, c.acts_as, value);
        EXPECT_EQ(got.part, want.part) << c.track_size << " " << orientation << " " << value;
        EXPECT_EQ(got.thumb, want.thumb) << c.track_size << " " << orientation << " " << value;
      }
      for (Point point : {Point{60, 60}, Point{INT_MIN, INT_MIN}, Point{INT_MAX, INT_MAX}})
        EXPECT_DOUBLE_EQ(progress_value_at(orientation, point, at, bar, c.track_size),
                         progress_value_at(orientation, point, at, bar, c.acts_as))
            << c.track_size << " " << orientation << " at " << point.x;
    }
  }
  // Far points clamp to the ends instead of wrapping round.
  EXPECT_DOUBLE_EQ(progress_value_at(3, {INT_MIN, 25}, at, {110, 30}, 10), 0.0);
  EXPECT_DOUBLE_EQ(progress_value_at(3, {INT_MAX, 25}, at, {110, 30}, 10), 1.0);
  EXPECT_DOUBLE_EQ(progress_value_at(1, {INT_MIN, 25}, at, {110, 30}, 10), 1.0);
}

}  // namespace
}  // namespace zazaviz
