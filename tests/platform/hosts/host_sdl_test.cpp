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

}  // namespace
}  // namespace platform
