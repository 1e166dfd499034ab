#include "platform/hosts/host_sdl.h"

#include <gtest/gtest.h>

#include <set>

namespace platform {
namespace {

// SDL has a shape for every standard cursor but the help arrow, which shows as the arrow.
TEST(SdlHostTest, EveryCursorKindWithAnSdlShapeShowsItsOwn) {
  std::set<int> shapes;
  for (int k = 0; k < static_cast<int>(CursorKind::kHidden); ++k) {
    const auto kind = static_cast<CursorKind>(k);
    if (kind == CursorKind::kHelp) continue;
    EXPECT_TRUE(shapes.insert(sdl_system_cursor(kind)).second) << "kind " << k;
  }
  EXPECT_EQ(sdl_system_cursor(CursorKind::kHelp), sdl_system_cursor(CursorKind::kArrow));
}

// The window fits the desktop less 64 x 128 pixels for panels and the frame, at zoom 1 at least.
TEST(SdlHostTest, ZoomIsCutDownToWhatFitsTheDesktop) {
  struct Case {
    int zoom;
    Size screen, desktop;
    int expected;
  };
  const Case cases[] = {
      {3, {240, 320}, {1024, 768}, 2},   // 960 pixels high would start above the screen
      {2, {240, 320}, {1024, 768}, 2},   // fits as asked
      {1, {240, 320}, {1024, 768}, 1},   // smaller is never enlarged
      {0, {240, 320}, {1024, 768}, 2},   // as large as fits
      {0, {240, 320}, {1920, 1080}, 2},  // (1080 - 128) / 320: the height decides
      {0, {320, 240}, {1920, 1080}, 3},  // rotated: (1080 - 128) / 240
      {4, {240, 320}, {800, 400}, 1},    // nothing fits: zoom 1
      {0, {240, 320}, {800, 400}, 1},   {5, {240, 320}, {0, 0}, 5},  // unknown desktop
      {0, {240, 320}, {0, 0}, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fit_zoom(c.zoom, c.screen, c.desktop), c.expected)
        << "zoom " << c.zoom << " screen " << c.screen.width << "x" << c.screen.height
        << " desktop " << c.desktop.width << "x" << c.desktop.height;
  }
}

TEST(SdlHostTest, DriversThatShowNothingAreNotADisplay) {
  for (const char* d : {"offscreen", "dummy", "evdev", "OFFSCREEN"}) {
    EXPECT_FALSE(sdl_driver_shows_windows(d)) << d;
  }
  EXPECT_FALSE(sdl_driver_shows_windows(nullptr));
  for (const char* d : {"x11", "wayland", "KMSDRM"}) EXPECT_TRUE(sdl_driver_shows_windows(d)) << d;
}

}  // namespace
}  // namespace platform
