/*
 * Tests the two steps between a drawn screen and a window's pixels: changed_rects compares two
 * bitmaps and lists the rectangles that differ, and zoom_into enlarges an area of a bitmap by a
 * whole factor into a raw 32-bit framebuffer. Both work on pictures from numbered(), where a
 * pixel's value tells its position. The diff tests compare complete lists, so the order of the
 * rectangles counts too. The zoom tests compute the expected pixels by plain division and prefill
 * the buffer with a marker or zero.
 */
#include "platform/hosts/framebuffer.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// A screen whose every pixel differs from its neighbours, so a misplaced copy shows.
Bitmap numbered(int w, int h) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y) {
    // The + 1 keeps the top left pixel from being 0, so writing 0 anywhere is a real change. Pixel
    // (5, 7) holds 7006; values stay unique up to a width of 1000.
    for (int x = 0; x < w; ++x) b.set_pixel(x, y, static_cast<std::uint32_t>(y * 1000 + x + 1));
  }
  return b;
}

TEST(FramebufferTest, ChangedRectsCoverWhatChangedAndNothingElse) {
  struct Case {
    const char* what;
    std::vector<Point> touched;  // pixels changed in `after`
    // Right and bottom are exclusive: pixel (5, 7) alone gives {5, 7, 6, 8}.
    std::vector<Rect> expected;
  };
  // Changed rows 2 and 6, with three unchanged rows between them, share one rectangle spanning the
  // columns of both. Rows 2 and 30 stay apart, and each keeps its own column range.
  const Case cases[] = {
      {"nothing", {}, {}},
      {"one pixel", {{5, 7}}, {{5, 7, 6, 8}}},
      {"two pixels in a row", {{3, 2}, {9, 2}}, {{3, 2, 10, 3}}},
      {"rows a few apart are one band", {{3, 2}, {9, 6}}, {{3, 2, 10, 7}}},
      {"rows far apart are two", {{3, 2}, {9, 30}}, {{3, 2, 4, 3}, {9, 30, 10, 31}}},
      {"the corners", {{0, 0}, {39, 49}}, {{0, 0, 1, 1}, {39, 49, 40, 50}}},
  };
  for (const Case& c : cases) {
    const Bitmap before = numbered(40, 50);
    Bitmap after = before;
    for (Point p : c.touched) after.set_pixel(p.x, p.y, 0);
    EXPECT_EQ(changed_rects(before, after), c.expected) << c.what;
  }
}

TEST(FramebufferTest, ManyBandsBecomeOneAndANewSizeIsWhole) {
  const Bitmap before = numbered(20, 200);
  Bitmap after = before;
  for (int y = 0; y < 200; y += 20) after.set_pixel(y / 20, y, 0);  // ten bands
  // The last change is at (9, 180), so the single rectangle ends at column 10 and row 181.
  EXPECT_EQ(changed_rects(before, after), (std::vector<Rect>{{0, 0, 10, 181}}));
  EXPECT_EQ(changed_rects(Bitmap(), before), (std::vector<Rect>{{0, 0, 20, 200}}));
  // Both bitmaps have 4000 pixels, so a check of the pixel count alone would miss the new size.
  EXPECT_EQ(changed_rects(numbered(200, 20), before), (std::vector<Rect>{{0, 0, 20, 200}}));
  EXPECT_TRUE(changed_rects(before, Bitmap()).empty());
}

TEST(FramebufferTest, ChangedRectsLookOnlyWithinTheArea) {
  const Bitmap before = numbered(40, 50);
  Bitmap after = before;
  for (Point p : {Point{2, 3}, Point{20, 10}, Point{30, 40}}) after.set_pixel(p.x, p.y, 0);
  EXPECT_EQ(changed_rects(before, after, Rect{10, 5, 35, 45}),
            (std::vector<Rect>{{20, 10, 21, 11}, {30, 40, 31, 41}}));
  EXPECT_EQ(changed_rects(before, after, Rect{-5, -5, 100, 100}), changed_rects(before, after));
  // The area starts one column right of the change at (20, 10) and ends just before the one at
  // (30, 40), which tries both edges.
  EXPECT_TRUE(changed_rects(before, after, Rect{21, 0, 30, 50}).empty());
  // A new size is still the whole screen, whatever the area.
  EXPECT_EQ(changed_rects(Bitmap(), after, Rect{1, 1, 2, 2}), (std::vector<Rect>{{0, 0, 40, 50}}));
}

// What the zoom gave as a loop of one division per window pixel: the pixels it must still give.
void zoom_per_pixel(const Bitmap& screen, Rect area, int zoom, std::uint32_t* fb, int pitch,
                    Size fb_size) {
  // Clipping first keeps the reads below inside the screen, also for an area with negative
  // corners.
  area = intersect(area, Rect{0, 0, screen.width(), screen.height()});
  for (int y = area.top * zoom; y < std::min(area.bottom * zoom, fb_size.height); ++y) {
    // The pitch counts bytes, so the row step is taken on a byte pointer before going back to
    // pixels.
    auto* out = reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(fb) + y * pitch);
    for (int x = area.left * zoom; x < std::min(area.right * zoom, fb_size.width); ++x) {
      out[x] = screen.pixel(x / zoom, y / zoom);
    }
  }
}

TEST(FramebufferTest, ZoomGivesThePixelsOfThePerPixelCopy) {
  const Bitmap screen = numbered(23, 17);
  struct Case {
    const char* what;
    Rect area;
    int cut;  // window pixels the framebuffer lacks at the right and the bottom
  };
  const Case cases[] = {
      {"whole screen", {0, 0, 23, 17}, 0},
      {"inner area", {3, 4, 11, 9}, 0},
      {"one pixel", {7, 7, 8, 8}, 0},
      {"area past the screen", {-4, -2, 40, 30}, 0},
      {"framebuffer cut by one", {0, 0, 23, 17}, 1},
      {"framebuffer cut by more", {5, 3, 23, 17}, 5},
      {"area only in the cut part", {21, 15, 23, 17}, 4},
  };
  for (int zoom : {1, 2, 3, 4}) {
    for (const Case& c : cases) {
      // For the area {21, 15, 23, 17} with a cut of 4, zoom 1 leaves a 19 x 13 framebuffer and
      // nothing may be drawn, while zoom 3 leaves 65 x 47 and a 2 x 2 corner from (63, 45) still
      // shows.
      const Size fb{std::max(1, 23 * zoom - c.cut), std::max(1, 17 * zoom - c.cut)};
      const int pitch = (fb.width + 5) * 4;
      const std::size_t n = static_cast<std::size_t>(pitch / 4) * fb.height;
      // No pixel of the screen has this value, so a write into the five spare pixels of a row or
      // outside the area shows up in the comparison.
      std::vector<std::uint32_t> want(n, 0xABCDEF);
      std::vector<std::uint32_t> got(n, 0xABCDEF);
      zoom_per_pixel(screen, c.area, zoom, want.data(), pitch, fb);
      zoom_into(screen, c.area, zoom, got.data(), pitch, fb);
      EXPECT_EQ(got, want) << c.what << " at zoom " << zoom;
    }
  }
}

TEST(FramebufferTest, ZoomCopiesEachPixelIntoItsSquareOnlyInsideTheArea) {
  const Bitmap screen = numbered(6, 5);
  for (int zoom : {1, 2, 3}) {
    const Size fb{6 * zoom, 5 * zoom};
    const int pitch = (fb.width + 3) * 4;  // rows longer than the picture, as framebuffers have
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(pitch / 4) * fb.height, 0xABCDEF);
    const Rect area{1, 2, 4, 5};
    zoom_into(screen, area, zoom, pixels.data(), pitch, fb);
    for (int y = 0; y < fb.height; ++y) {
      for (int x = 0; x < pitch / 4; ++x) {
        const Point s{x / zoom, y / zoom};
        // At zoom 2 the area {1, 2, 4, 5} covers window columns 2 to 7 and rows 4 to 9; the rest
        // must keep the marker.
        const bool inside = x < fb.width && area.contains(s);
        const std::uint32_t want = inside ? screen.pixel(s.x, s.y) : 0xABCDEF;
        ASSERT_EQ(pixels[static_cast<std::size_t>(y) * (pitch / 4) + x], want)
            << "zoom " << zoom << " at " << x << "," << y;
      }
    }
  }
}

TEST(FramebufferTest, ZoomStopsAtTheFramebuffersEdge) {
  const Bitmap screen = numbered(4, 4);
  const Size fb{7, 5};  // smaller than 4 x 4 at zoom 2 (a window not yet resized)
  // The rows have no padding here, so drawing the full eight columns would spill into the start of
  // the next row.
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(fb.width) * fb.height, 0);
  zoom_into(screen, Rect{0, 0, 4, 4}, 2, pixels.data(), fb.width * 4, fb);
  for (int y = 0; y < fb.height; ++y) {
    for (int x = 0; x < fb.width; ++x) {
      ASSERT_EQ(pixels[static_cast<std::size_t>(y) * fb.width + x], screen.pixel(x / 2, y / 2))
          << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace platform
