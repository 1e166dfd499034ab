/*
 * Checks which skin files a SkinFinder offers, and in what order, for a given root, name filter,
 * screen size and registry key. Each search test lays out its own files through SkinPlaces and
 * then constructs a finder. The search is complete once the constructor returns, so the tests read
 * the found records straight away. The last test covers base_name() alone, on plain strings.
 */
#include "dialogs/skin_finder.h"

#include <gtest/gtest.h>

#include "foundation/os/registry.h"
#include "platform/ui/device.h"
#include "tests/support/skin_places.h"

namespace zazaviz {
namespace {

using test_support::SkinPlaces;
using test_support::u16;

constexpr char16_t kKey[] = u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvek\\Metronome\\skins";

// Keeps the order of the found records, so comparing the result checks the search order too,
// unless the caller sorts it.
std::vector<std::u16string> names(const SkinFinder& f) {
  std::vector<std::u16string> out;
  for (const SkinRecord& r : f.found) out.push_back(r.display_name);
  return out;
}

// The folder named in the registry is searched deeply like the root, which is why e is found under
// extra/more, while sub/not_found.skin in the system folder is not. The NoDefault key holds only a
// value called Other and adds no folder.
TEST(SkinFinder, SearchesTheRootDeeplyThenTheSystemFolderFlatThenTheRegistryFolders) {
  SkinPlaces places;
  SkinPlaces::write_skin(places.app() + "/skins/a.skin");
  SkinPlaces::write_skin(places.app() + "/skins/deep/er/b.skin");
  SkinPlaces::write_skin(places.windows() + "/c.skin");
  SkinPlaces::write_skin(places.windows() + "/sub/not_found.skin");
  SkinPlaces::write_skin(places.sandbox.dir / "extra/d.skin");
  SkinPlaces::write_skin(places.sandbox.dir / "extra/more/e.skin");
  ASSERT_TRUE(
      os::write_string(std::u16string(kKey) + u"\\Extra", u"", u16(places.sandbox.dir / "extra")));
  os::write_string(std::u16string(kKey) + u"\\NoDefault", u"Other", u"x");

  SkinFinder f(u16(places.app() + "/skins"), u"Viruvuror_1.0", Size{240, 320}, kKey);
  EXPECT_EQ(names(f), (std::vector<std::u16string>{u"a", u"b", u"c", u"d", u"e"}));
  ASSERT_EQ(f.found.size(), 5u);
  EXPECT_EQ(f.found[1].path, u16(places.app() + "/skins/deep/er/b.skin"));
  EXPECT_EQ(f.found[1].name_filter, u"Viruvuror_1.0");
}

TEST(SkinFinder, ARootThatIsAFileIsTestedItself) {
  SkinPlaces places;
  SkinPlaces::write_skin(places.app() + "/one.skin");
  SkinFinder f(u16(places.app() + "/one.skin"), u"", Size{240, 320}, kKey);
  EXPECT_EQ(names(f), (std::vector<std::u16string>{u"one"}));
}

TEST(SkinFinder, KeepsOnlySkinsThatFitTheScreenAndTheNameFilter) {
  SkinPlaces places;
  SkinPlaces::write_skin(places.app() + "/skins/qvga.skin", 240, 320);
  SkinPlaces::write_skin(places.app() + "/skins/other.skin", 240, 320, "Other_1.0");
  const std::u16string root = u16(places.app() + "/skins");
  struct Case {
    Size screen;
    std::u16string filter;
    std::vector<std::u16string> expected;
  };
  // The qvga skin is designed for 240 x 320. A 480 x 640 screen is exactly twice that in both
  // directions and fits; on 240 x 240 the width matches but the height does not.
  const Case cases[] = {
      {{240, 320}, u"Viruvuror_1.0", {u"qvga"}},
      {{480, 640}, u"Viruvuror_1.0", {u"qvga"}},  // twice the designed size
      {{240, 240}, u"Viruvuror_1.0", {}},
      {{240, 320}, u"", {u"other", u"qvga"}},  // no filter: every usable skin
      {{0, 0}, u"Viruvuror_1.0", {u"qvga"}},   // no screen size: any size passes
  };
  for (const Case& c : cases) {
    SkinFinder f(root, c.filter, c.screen, kKey);
    auto got = names(f);
    // The expected lists are alphabetical, so the order of the search plays no part here.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.expected) << c.screen.width << "x" << c.screen.height;
  }
}

// Skins whose header fits but whose whole file is not a usable skin are not offered.
TEST(SkinFinder, SkipsSkinsThatAreDamagedBeyondTheirHeader) {
  SkinPlaces places;
  const std::string dir = places.app() + "/skins";
  SkinPlaces::write_skin(dir + "/good.skin");
  // This header matches the filter and the screen used below, so only the rest of each file can
  // rule it out.
  const std::string head = "application \"Viruvuror_1.0\"\ndevices \"P\"\nsize 240 320\n";
  // The panel inside Main names Main as its own template, which makes a circle.
  skintest::write_file(dir + "/circle.skin",
                       skintest::compile(head + "form Main\n  control Pan Auto.Panel\n"
                                                "    string FormTemplate \"Main\"\n"));
  std::vector<std::uint8_t> cut = skintest::compile(head + "form Main\n  point Size 10 10\n");
  // Drops the last 8 bytes, which leaves the start of the file as it was.
  cut.resize(cut.size() - 8);
  skintest::write_file(dir + "/cut.skin", cut);
  SkinFinder f(u16(dir), u"Viruvuror_1.0", {240, 320}, kKey);
  EXPECT_EQ(names(f), std::vector<std::u16string>{u"good"});
}

// Both kinds of slash end a folder, and only the last extension goes, so my.theme.skin keeps its
// first dot. In /a.b/c the dot belongs to the folder and must not be taken for an extension.
TEST(SkinFinder, BaseNameCutsFolderAndLastExtension) {
  EXPECT_EQ(base_name(u"/a/b/Blue.skin"), u"Blue");
  EXPECT_EQ(base_name(u"C:\\x\\my.theme.skin"), u"my.theme");
  EXPECT_EQ(base_name(u"plain"), u"plain");
  EXPECT_EQ(base_name(u"/a.b/c"), u"c");
}

}  // namespace
}  // namespace zazaviz
