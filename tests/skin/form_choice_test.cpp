/*
 * Compiles small skin texts into images and checks which form is chosen for a requested name on a
 * given device. A choice walks the tree of forms, keeps those whose name begins with the request,
 * whose Devices text admits the device and whose scaled size fits, and prefers the wider, then the
 * taller. The same walk leaves a report that the fatal "no form" message prints. The tests look at
 * the chosen name, the report text and the count of walks.
 */
#include <gtest/gtest.h>

#include "skin/properties.h"
#include "skin/properties_impl.h"
#include "tests/skin/skin_fixture.h"

namespace zazaviz {
namespace {

// Centres the work area vertically, which matches a bar at the top and an equal one at the bottom:
// a screen height of 320 and a work height of 268 put the top at (320 - 268) / 2 = 26.
SkinDevice device(bool smartphone, std::int32_t sw, std::int32_t sh, std::int32_t ww,
                  std::int32_t wh) {
  return {smartphone, sw, sh, 0, (sh - wh) / 2, ww, wh};
}

// Node offset 0 means that no form was found. Otherwise the node holds the offset of its name,
// which takes a second lookup in the image.
std::u16string chosen(PropertiesImpl& impl, const std::u16string& name) {
  const std::uint32_t node = impl.choose_form(name);
  return node ? impl.image().string_at(impl.image().u32(node + skin::kNodeName)) : u"(none)";
}

// A plain pointer, so it has to meet a std::string before a literal can be appended; hence the
// std::string(kHeader) in the tests that add literals.
const char* const kHeader = "application \"Viruvuror_1.0\"\n";

TEST(FormChoice, Variants) {
  struct Case {
    const char* what;
    std::string forms;
    SkinDevice device;
    std::u16string request, expected;
  };
  // Two rules meet in several rows. A form without a Size fits any of these devices but loses to a
  // sized one that fits. Of the three unsized forms the tree is walked as MainB, MainA, MainC, and
  // a later equal replaces an earlier one, so MainC wins.
  const Case cases[] = {
      {"sized variant fits", "form Main\nform Main2\n point Size 240 266\n",
       device(true, 240, 320, 240, 266), u"Main", u"Main2"},
      {"unsized variant when the sized one does not fit",
       "form Main\nform Main2\n point Size 240 266\n", device(true, 176, 220, 176, 180), u"Main",
       u"Main"},
      {"the taller of two equal widths",
       "form MainA\n point Size 240 266\nform MainB\n point Size 240 200\n",
       device(false, 240, 320, 240, 268), u"Main", u"MainA"},
      {"width first", "form MainA\n point Size 200 300\nform MainB\n point Size 240 100\n",
       device(false, 240, 320, 240, 320), u"Main", u"MainB"},
      {"fullscreen measures against the screen",
       "form Main\n point Size 240 320\n integer Fullscreen 1\n", device(false, 240, 320, 240, 268),
       u"Main", u"Main"},
      {"without fullscreen the work area limits", "form Main\n point Size 240 320\n",
       device(false, 240, 320, 240, 268), u"Main", u"(none)"},
      {"a longer name is a variant", "form MenuSkin\nform Men\n", device(false, 240, 320, 240, 268),
       u"Menu", u"MenuSkin"},
      {"a shorter name is not", "form Men\n", device(false, 240, 320, 240, 268), u"Menu",
       u"(none)"},
      {"P alone is never chosen on a smartphone", "form Main\n string Devices \"P\"\n",
       device(true, 240, 320, 240, 266), u"Main", u"(none)"},
      {"equal sizes: the last visited wins", "form MainA\nform MainB\nform MainC\n",
       device(false, 240, 320, 240, 268), u"Main", u"MainC"},
  };
  for (const Case& c : cases) {
    // A new object for each row, so no cached choice from an earlier row can answer.
    PropertiesImpl impl(u"t.skin", skintest::compile(kHeader + c.forms), c.device);
    ASSERT_TRUE(impl.valid()) << c.what;
    EXPECT_EQ(chosen(impl, c.request), c.expected) << c.what;
  }
}

TEST(FormChoice, ReportListsEveryNodeInPreOrder) {
  // Three forms compile into a balanced tree rooted at the middle name.
  PropertiesImpl impl(u"t.skin",
                      skintest::compile(std::string(kHeader) +
                                        "form About\nform Main\n point Size 240 320\n string "
                                        "Devices \"P\"\nform MainS\n string Devices \"S\"\n"),
                      device(false, 240, 320, 240, 268));
  // Main is 320 high against a work area of 268, and MainS is for smartphones only, so neither can
  // be taken.
  EXPECT_EQ(impl.choose_form(u"Main"), 0u);
  // A plus marks names that begin with the requested one. Main is good_for_device although it does
  // not fit: that word covers the Devices text, not the size.
  EXPECT_EQ(impl.report(),
            u"+Main Size=240 320 Devices=P good_for_device\n"
            u"-About\n"
            u"+MainS Size=0 0 Devices=S\n");
}

TEST(FormChoice, SizesAreScaled) {
  PropertiesImpl impl(
      u"t.skin",
      skintest::compile(std::string(kHeader) + "size 176 220\nform Main\n point Size 176 180\n"),
      device(true, 352, 440, 352, 360));
  // The skin is drawn for 176 x 220 and the screen is twice that, so 176 x 180 becomes 352 x 360
  // and just fills the work area.
  ASSERT_EQ(impl.scale(), 2);
  EXPECT_EQ(chosen(impl, u"Main"), u"Main");
  EXPECT_EQ(impl.report(), u"+Main Size=352 360 Devices= good_for_device\n");
}

TEST(FormChoice, OnlySuccessfulChoicesAreCached) {
  PropertiesImpl impl(
      u"t.skin",
      skintest::compile(std::string(kHeader) + "form Main\nform Other\n point Size 999 999\n"),
      device(false, 240, 320, 240, 268));
  // Counted from here, so walks made while the object was built do not matter.
  const auto walks = impl.searches();
  impl.choose_form(u"Main");
  impl.choose_form(u"Main");
  EXPECT_EQ(impl.searches(), walks + 1);
  impl.choose_form(u"Other");
  impl.choose_form(u"Other");
  EXPECT_EQ(impl.searches(), walks + 3);  // a failed choice walks again
  impl.choose_form(u"Main");
  EXPECT_EQ(impl.searches(), walks + 4);  // the cache holds one name
}

TEST(FormChoiceDeathTest, NoFormErrorCarriesTheReport) {
  // The threadsafe style runs the test program again for the dying statement instead of only
  // forking.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Properties props;
  props.set_impl(std::make_unique<PropertiesImpl>(
      u"dir/t.skin",
      skintest::compile(std::string(kHeader) + "form About\nform Main\n point Size 300 300\n"),
      device(false, 240, 320, 240, 268)));
  // The pattern is a regular expression matched against the error output, so the braces and the
  // plus sign are escaped. Main stands first because it is the root of the two-form tree.
  EXPECT_DEATH(props.get_form_integer(u"Main", u"X", 0),
               "report_no_form: Skin file \\{dir/t.skin\\} has no form \\{Main\\} for "
               "workarea_size=240 268. list of all forms:\n"
               "\\+Main Size=300 300 Devices= good_for_device\n-About\n");
}

}  // namespace
}  // namespace zazaviz
