/*
 * Compiles a small text skin, writes it to a temporary directory and has preview_skin draw it,
 * which yields a picture per standard screen and a list of problem messages. The tests search that
 * list for exact messages, both for faults that must be reported and for near misses that must
 * not. A form too large for one screen and a file that does not exist cover the failing paths, and
 * the contact sheet is measured on the first of these.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/skin/skin_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/skin/skin_preview.h"

namespace {

// A form with one fault of each kind the preview reports.
constexpr char kFaulty[] = R"(application "Viruvuror_1.0"
devices "SP"
size 240 320
size 320 240
size 240 240
size 176 220
fontdesc "9 0 0 0 DejaVu Sans"
form Main
  control wide Auto.Frame
    point Position 0 0
    point Size 20 20
    font Normal "9 0 0 0 DejaVu Sans"
    string Text "much_too_long_for_twenty_pixels"
  control a Auto.Frame
    point Position 30 0
    point Size 40 40
  control b Auto.Frame
    point Position 50 20
    point Size 40 40
  control inner Auto.Frame
    point Position 35 5
    point Size 10 10
  control out Auto.Frame
    point Position 200 100
    point Size 100 20
    integer WantFocus 1
)";

// Compares whole messages. When the preview's wording changes, update the negative checks too:
// they pass with any text that is not reported.
bool has(const std::vector<std::string>& problems, const std::string& text) {
  return std::any_of(problems.begin(), problems.end(),
                     [&](const std::string& p) { return p == text; });
}

TEST(SkinPreview, ReportsWhatIsCutOffOverlapsOrUnsupported) {
  test_support::TempDir dir;
  const std::vector<std::uint8_t> image = skintest::compile(kFaulty);
  test_support::write_file(dir / "faulty.skin", std::string(image.begin(), image.end()));
  const skintool::PreviewResult r = skintool::preview_skin(dir / "faulty.skin", "Main", "");
  ASSERT_EQ(r.shots.size(), skintool::standard_screens().size());
  std::string all;
  for (const std::string& p : r.problems) all += p + "\n";
  // Compared by prefix, so the part after "is " may vary without failing the test.
  EXPECT_TRUE(std::any_of(r.problems.begin(), r.problems.end(), [](const std::string& p) {
    return p.rfind("pocket 240x320: Main/wide: text \"much_too_long_for_twenty_pixels\" is ", 0) ==
           0;
  })) << all;
  // A pair may be reported from either side, so both orders count.
  auto overlaps = [&](const std::string& x, const std::string& y) {
    return has(r.problems, "pocket 240x320: Main/" + x + ": overlaps " + y) ||
           has(r.problems, "pocket 240x320: Main/" + y + ": overlaps " + x);
  };
  // Control a covers x 30 to 70 and y 0 to 40, b covers x 50 to 90 and y 20 to 60; they share the
  // square from 50,20 to 70,40.
  EXPECT_TRUE(overlaps("a", "b")) << all;
  // Wholly inside another: a layer, not an overlap.
  EXPECT_FALSE(overlaps("a", "inner")) << all;
  // 300 pixels wide: out of a 240-pixel form, inside a 320-pixel one.
  EXPECT_TRUE(has(r.problems, "pocket 240x320: Main/out: lies outside its form or panel")) << all;
  EXPECT_FALSE(has(r.problems, "pocket 320x240: Main/out: lies outside its form or panel")) << all;
  EXPECT_TRUE(has(r.problems, "pocket 240x320: Main/out: sets the unsupported property WantFocus"))
      << all;
  for (const skintool::PreviewShot& s : r.shots) {
    EXPECT_EQ(s.variant, "Main");
    EXPECT_EQ(s.image.width(), s.screen.width);
  }
}

TEST(SkinPreview, SaysWhenNoVariantFitsOrTheSkinIsNotValid) {
  test_support::TempDir dir;
  const std::vector<std::uint8_t> image =
      skintest::compile("application \"Viruvuror_1.0\"\nform Main\n  point Size 300 300\n");
  test_support::write_file(dir / "big.skin", std::string(image.begin(), image.end()));
  const skintool::PreviewResult big = skintool::preview_skin(dir / "big.skin", "Main", "");
  EXPECT_TRUE(has(big.problems, "phone 176x220: no variant of Main fits"));
  const skintool::PreviewResult none = skintool::preview_skin(dir / "missing.skin", "Main", "");
  EXPECT_TRUE(has(none.problems, "pocket 240x320: the skin is not valid"));
  // The sheet holds every screen, pocket computers in the first row.
  const platform::Bitmap sheet = skintool::contact_sheet(big, "big");
  // The widths add up to 1920 and the heights to 960. The strict comparison demands some space
  // beyond the bare screens.
  EXPECT_GT(sheet.width(), 240 + 480 + 320 + 640 + 240);
  EXPECT_GT(sheet.height(), 640 + 320);
}

}  // namespace
