// The drawing's diagnostic lines in the program's log.
#include <gtest/gtest.h>

#include "canvas/font.h"
#include "canvas/picture.h"
#include "foundation/os/log.h"
#include "foundation/os/registry.h"
#include "tests/canvas/canvas_fixture.h"
#include "tests/support/temp_dir.h"

namespace zazaviz {
namespace {

using test_support::utf16le;

class CanvasLogTest : public test::PictureFiles {
 protected:
  void SetUp() override {
    test::PictureFiles::SetUp();
    os::get_log();  // an earlier test's stream ends here
    ASSERT_TRUE(os::write_dword(u"HKEY_CURRENT_USER\\Software\\Orvek", u"Log", 1));
  }
  // Flushes first, as buffered lines may not have reached the file. The log is UTF-16LE, so the
  // line is converted before the search, which covers the whole file and says nothing about order.
  bool logged(const std::string& line) {
    os::get_log().flush();
    return test_support::read_file(sandbox.log_path()).find(utf16le(line)) != std::string::npos;
  }
  test_support::Sandbox sandbox;
};

TEST_F(CanvasLogTest, EnlargementOneBitFillsAndFontsAreLogged) {
  test_bmp::write_color(file("big"), test::numbered(3, 2));
  test_bmp::write_mask1(file("big_1"), 3, 2, {1, 1, 1, 1, 1, 1});
  Picture big(skin(), u"big", false, 2);
  ASSERT_TRUE(big.is_loaded());
  // The size logged is the file's 3 x 2, not the 6 x 4 that scale 2 makes of it.
  EXPECT_TRUE(logged("bmp: Width=3 Height=2 bmBitsPixel=32 bmPlanes=1\n"));
  EXPECT_TRUE(logged("bitmap_info_a: bmBitsPixel=32 bmPlanes=1\n"));

  test_bmp::write_color(file("dot"), test::numbered(1, 1));
  test_bmp::write_mask1(file("dot_1"), 1, 1, {1});
  Picture dot(skin(), u"dot", false, 1);
  test::TestCanvas t(2, 2);
  dot.draw(t.canvas, {0, 0}, {2, 2});
  // 16777215 is 0xFFFFFF, the value read for the mask's single set bit.
  EXPECT_TRUE(logged("ffill: mask_pix=16777215\n"));

  FontDesc desc;
  desc.size = 9;
  desc.scale = 2;
  const Font font(desc);
  // 9 points at scale 2 make 18 * 96 / 72 = 24, logged with a minus sign.
  EXPECT_TRUE(logged("dpiy=96 log_font.lfHeight=-24}\n"));
}

}  // namespace
}  // namespace zazaviz
