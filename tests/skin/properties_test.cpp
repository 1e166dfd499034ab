/*
 * Checks the lookups of a Properties object against a small skin compiled in memory, then how it
 * loads skins and languages again and how it ends the program on a missing name. Most tests begin
 * with load, which builds a PropertiesImpl for a chosen screen size and hands it to props_.
 * Lookups then go through props_, while scale, validity and the search count are read through
 * props_.impl(). Tests that load by path first write the files into the fixture's temporary
 * folder. Reload targets are locals registered by reference, so they are unregistered before their
 * test ends.
 */
#include "skin/properties.h"
#include "skin/properties_impl.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "skin/string_translator.h"
#include "tests/skin/skin_fixture.h"

namespace zazaviz {
namespace {

// The expected numbers below come from this source. Position stands both on the form and on Play
// so that form and control lookups can be compared, and Height belongs to a kind, outside any
// form. The eight numbers of a picture are four points: Face has p0 at 0,1 and p3 at 2,2.
const char* const kSkin = R"(application "Viruvuror_1.0"
size 176 220
bitmap pic
fontdesc "10 1 0 0 Courier New"
form Main
  integer Count 3
  point Position 10 -4
  picture Background pic 0 0 1 1 1 1 2 2 stretch
  control Play Auto.Button
    integer Width 30
    point Position 10 -4
    string Text "Play"
    string Cursor "HAND"
    string Bad "POINTER"
    color Ink 1 2 3
    picture Face pic 0 1 1 1 1 2 2 2 tile
    font Font "10 1 0 0 Courier New"
  control Tempo Auto.TextFrame
    string Text "Tempo"
kind Auto.Button
  integer Height 24
)";

class PropertiesTest : public ::testing::Test {
 protected:
  // The screen size picks the scale against the skin's 176 x 220 entry: 352 x 440 is exactly
  // double and gives 2, while 240 x 320 gives 1.
  void load(std::int32_t w, std::int32_t h) {
    // The bitmap has to be in the skin's folder before the PropertiesImpl is built, because a
    // picture that fails to load makes the whole skin invalid.
    skintest::write_file(dir_.path / "pic.bmp", skintest::tiny_bmp());
    // The work area starts 26 below the top and leaves 26 free at the bottom, so a height of 320
    // gives 268.
    const SkinDevice device{false, w, h, 0, 26, w, h - 52};
    // t.skin is never written: the image is passed in directly, and the path serves to find
    // pic.bmp and to name the skin in reports.
    props_.set_impl(
        std::make_unique<PropertiesImpl>(dir_.file("t.skin"), skintest::compile(kSkin), device));
    ASSERT_TRUE(props_.impl().valid());
  }

  // Declared before props_, so the folder is removed only after props_ is destroyed.
  skintest::TempDir dir_;
  Properties props_;
};

TEST_F(PropertiesTest, ScaledLookupsAtScaleTwo) {
  load(352, 440);
  ASSERT_EQ(props_.impl().scale(), 2);
  // Stored points are multiplied by the scale, 10,-4 becoming 20,-8, but a default comes back as
  // the caller gave it.
  EXPECT_EQ(props_.get_point(u"Main", u"Play", u"Position", {1, 1}), (Point{20, -8}));
  EXPECT_EQ(props_.get_point(u"Main", u"Play", u"Missing", {7, -7}), (Point{7, -7}));
  EXPECT_EQ(props_.get_scaled_integer(u"Main", u"Play", u"Width", 5), 60);
  EXPECT_EQ(props_.get_scaled_integer(u"Main", u"Play", u"Missing", 5), 5);
  // The plain integer lookup ignores the scale: 30 here, against 60 from the scaled one.
  EXPECT_EQ(props_.get_integer(u"Main", u"Play", u"Width", 5), 30);
  EXPECT_EQ(props_.get_form_point(u"Main", u"Position", {}), (Point{20, -8}));
  EXPECT_EQ(props_.get_form_integer(u"Main", u"Count", 0), 3);

  const Picture face = props_.get_picture(u"Main", u"Play", u"Face", Picture());
  EXPECT_TRUE(face.is_loaded());
  EXPECT_EQ(face.p0(), (Point{0, 2}));
  EXPECT_EQ(face.p3(), (Point{4, 4}));
  EXPECT_FALSE(face.stretch());
  const Picture bg = props_.get_form_picture(u"Main", u"Background", Picture());
  EXPECT_EQ(bg.p1(), (Point{2, 2}));
  EXPECT_TRUE(bg.stretch());
}

TEST_F(PropertiesTest, TypedLookups) {
  load(240, 320);
  EXPECT_EQ(props_.impl().scale(), 1);
  EXPECT_EQ(props_.get_color(u"Main", u"Play", u"Ink", {}), (Color{1, 2, 3}));
  // Text exists but is a string, so asking for it as a colour gives the default.
  EXPECT_EQ(props_.get_color(u"Main", u"Play", u"Text", {9, 9, 9}), (Color{9, 9, 9}));
  EXPECT_EQ(props_.get_string(u"Main", u"Play", u"Text", u"x"), u"Play");
  EXPECT_EQ(props_.get_cursor(u"Main", u"Play", u"Cursor", nullptr), cursor_by_name(u"HAND"));
  const Cursor arrow = cursor_by_name(u"ARROW");
  // POINTER is not a known cursor name, so the property is found and the default is still
  // returned.
  EXPECT_EQ(props_.get_cursor(u"Main", u"Play", u"Bad", arrow), arrow);
  EXPECT_EQ(props_.get_font(u"Main", u"Play", u"Font", Font()).platform_font(),
            props_.impl().fonts()[0].platform_font());
  EXPECT_EQ(props_.impl().font_descs()[0].face, u"Courier New");
  // With an empty form name the second argument is looked up as a kind.
  EXPECT_EQ(props_.get_integer(u"", u"Auto.Button", u"Height", 0), 24);
  EXPECT_EQ(props_.get_integer(u"", u"", u"Height", 42), 42);  // no kind: the default

  ASSERT_EQ(props_.control_count(u"Main"), 2);
  EXPECT_EQ(props_.control_at(u"Main", 0).name, u"Play");
  EXPECT_EQ(props_.control_at(u"Main", 0).kind, u"Auto.Button");
  EXPECT_EQ(props_.control_at(u"Main", 1).kind, u"Auto.TextFrame");
  // An index past the last control gives an empty entry instead of ending the program.
  EXPECT_EQ(props_.control_at(u"Main", 2).name, u"");
}

TEST_F(PropertiesTest, RepeatedControlSearchesOnce) {
  load(240, 320);
  props_.get_integer(u"Main", u"Play", u"Width", 0);
  // Counted after the first lookup, so the search for Play is already included. Changing to Tempo
  // adds one and changing to the kind adds another; repeats add none.
  const auto searches = props_.impl().searches();
  props_.get_integer(u"Main", u"Play", u"Width", 0);
  props_.get_string(u"Main", u"Play", u"Text", u"");
  EXPECT_EQ(props_.impl().searches(), searches);
  props_.get_string(u"Main", u"Tempo", u"Text", u"");
  EXPECT_EQ(props_.impl().searches(), searches + 1);
  props_.get_integer(u"", u"Auto.Button", u"Height", 0);
  props_.get_integer(u"", u"Auto.Button", u"Height", 0);
  EXPECT_EQ(props_.impl().searches(), searches + 2);
}

TEST_F(PropertiesTest, StringsAreTranslated) {
  load(240, 320);
  skintest::write_file(dir_.path / "de.lng", {'P', 'l', 'a', 'y', ' ', 'S', 'p', 'i', 'e', 'l'});
  ASSERT_TRUE(props_.load_language(dir_.file("de.lng")));
  EXPECT_EQ(props_.get_string(u"Main", u"Play", u"Text", u"x"), u"Spiel");
  EXPECT_EQ(props_.get_string(u"Main", u"Tempo", u"Text", u"x"), u"Tempo");
  // The language does have an entry for Play, which shows that a default bypasses translation.
  EXPECT_EQ(props_.get_string(u"Main", u"Play", u"Missing", u"Play"), u"Play");  // not translated
  EXPECT_EQ(props_.translate(u"Play"), u"Spiel");
  EXPECT_EQ(props_.translate(u"Stop"), u"Stop");
  // Without an entry, translate returns the text itself, or the second argument where one is
  // given.
  EXPECT_EQ(props_.translate(u"Stop", u"-"), u"-");
  EXPECT_EQ(props_.language_path(), dir_.file("de.lng"));
}

struct CountingForm : ReloadTarget {
  int reloads = 0;
  void reload() override { ++reloads; }
};

// A language file above 1 MiB is refused as one that does not open: the current one stays.
TEST_F(PropertiesTest, ALanguageFileAboveTheSizeLimitIsRefused) {
  load(240, 320);
  skintest::write_file(dir_.path / "en.lng", {'a', ' ', 'b'});
  ASSERT_TRUE(props_.load_language(dir_.file("en.lng")));
  for (std::size_t size : {std::size_t{kMaxLanguageBytes}, std::size_t{kMaxLanguageBytes} + 1}) {
    std::vector<std::uint8_t> text{'a', ' ', 'c', '\n'};
    // Padding with spaces reaches the exact size and leaves the single entry, a to c, as it was.
    text.resize(size, ' ');
    skintest::write_file(dir_.path / "big.lng", text);
    const bool fits = size <= std::size_t{kMaxLanguageBytes};
    EXPECT_EQ(props_.load_language(dir_.file("big.lng")), fits) << size;
    EXPECT_EQ(props_.translate(u"a", u"?"), fits ? u"c" : u"b") << size;
    // Puts a back to b for the next pass; otherwise the c loaded at the limit would still be there
    // when the larger file is refused.
    ASSERT_TRUE(props_.load_language(dir_.file("en.lng")));
  }
}

// A skin in use whose file went or was damaged: loading it again (a rotation) lays it out for
// the new screen from its image in memory; another skin that is not usable is not taken.
TEST_F(PropertiesTest, ASkinThatCannotBeReadAgainIsKeptFromMemory) {
  skintest::write_file(dir_.path / "pic.bmp", skintest::tiny_bmp());
  const std::vector<std::uint8_t> image = skintest::compile(kSkin);
  std::vector<std::uint8_t> cut = image;
  // 600 bytes keep the whole 540-byte header but only 60 bytes of what follows it.
  cut.resize(600);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;  // what the file holds after the first load; empty: gone
  } cases[] = {{"gone", {}}, {"damaged", cut}, {"too large", std::vector<std::uint8_t>(9 << 20)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    skintest::write_file(dir_.path / "s.skin", image);
    ASSERT_TRUE(props_.load_skin(dir_.file("s.skin"), u"", {240, 320}));
    std::filesystem::remove(dir_.path / "s.skin");
    // Left over from the previous case, so it is removed along with the skin in use.
    std::filesystem::remove(dir_.path / "other.skin");
    if (!c.bytes.empty()) {
      skintest::write_file(dir_.path / "s.skin", c.bytes);
      skintest::write_file(dir_.path / "other.skin", c.bytes);
    }
    // The result tells whether the file could be loaded, not whether a skin is in use. Swapping
    // width and height makes the new layout visible in screen_size.
    EXPECT_FALSE(props_.load_skin(dir_.file("s.skin"), u"", {320, 240}));
    EXPECT_TRUE(props_.has_skin());
    EXPECT_EQ(props_.skin_path(), dir_.file("s.skin"));
    EXPECT_EQ(props_.impl().screen_size(), (Size{320, 240}));  // laid out for the new screen
    // Another skin in the same state is not taken.
    EXPECT_FALSE(props_.load_skin(dir_.file("other.skin"), u"", {240, 320}));
    EXPECT_EQ(props_.skin_path(), dir_.file("s.skin"));
    EXPECT_TRUE(props_.has_skin());
  }
}

TEST_F(PropertiesTest, FormsReloadAfterALoad) {
  load(240, 320);
  Properties other;
  CountingForm mine, theirs;
  register_reload_target(props_, mine);
  register_reload_target(other, theirs);
  skintest::write_file(dir_.path / "en.lng", {'a', ' ', 'b'});
  EXPECT_TRUE(props_.load_language(dir_.file("en.lng")));
  EXPECT_EQ(mine.reloads, 1);
  // A language that fails to load calls no target, so the count stays at 1.
  EXPECT_FALSE(props_.load_language(dir_.file("missing.lng")));
  EXPECT_EQ(mine.reloads, 1);
  EXPECT_EQ(props_.language_path(), dir_.file("en.lng"));  // the old language stays
  // Unlike load_language, load_skin reloads the forms and records the language path even though
  // both files are missing.
  EXPECT_FALSE(props_.load_skin(dir_.file("missing.skin"), dir_.file("missing.lng"), {240, 320}));
  EXPECT_EQ(mine.reloads, 2);
  EXPECT_EQ(props_.language_path(), dir_.file("missing.lng"));  // empty, but recorded
  EXPECT_TRUE(props_.impl().valid());  // a skin that is not usable leaves the current one
  EXPECT_EQ(props_.skin_path(), dir_.file("t.skin"));
  // Targets are called only for the Properties object they were registered with.
  EXPECT_EQ(theirs.reloads, 0);
  unregister_reload_target(mine);
  unregister_reload_target(theirs);
}

// A form that goes away when it reloads (it unregisters, as its destructor would).
struct ClosingForm : ReloadTarget {
  int reloads = 0;
  void reload() override {
    ++reloads;
    unregister_reload_target(*this);
  }
};

TEST_F(PropertiesTest, AFormLeavingDuringTheReloadSkipsNoOther) {
  load(240, 320);
  ClosingForm closing;
  CountingForm after;
  // Registered ahead of the other form on purpose: when it leaves, the entries behind it may move
  // up, and a plain walk by index would then step over the next one.
  register_reload_target(props_, closing);
  register_reload_target(props_, after);
  skintest::write_file(dir_.path / "en.lng", {'a', ' ', 'b'});
  EXPECT_TRUE(props_.load_language(dir_.file("en.lng")));
  EXPECT_EQ(closing.reloads, 1);
  EXPECT_EQ(after.reloads, 1);
  EXPECT_TRUE(props_.load_language(dir_.file("en.lng")));
  EXPECT_EQ(closing.reloads, 1);  // gone
  EXPECT_EQ(after.reloads, 2);
  unregister_reload_target(after);
}

using PropertiesDeathTest = PropertiesTest;

TEST_F(PropertiesDeathTest, MissingSkinFormControlAndKindEndTheProgram) {
  // This style starts the program again for each death check and runs the test from its beginning
  // up to that statement, hence the pattern for the folder in the path below.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Properties empty;
  EXPECT_DEATH(empty.get_integer(u"Main", u"Play", u"X", 0),
               "report_no_skin: Skin file \\{\\} was invalid, but no check_version performed");
  // With a skin loaded, two empty names give the default; without one, even that lookup ends the
  // program.
  EXPECT_DEATH(empty.get_integer(u"", u"", u"X", 0), "report_no_skin");
  EXPECT_DEATH(empty.control_count(u"Main"), "report_no_skin");
  load(240, 320);
  // The death test runs in a fresh copy of the program, with a temporary folder of its own.
  EXPECT_DEATH(
      props_.get_integer(u"Main", u"Stop", u"X", 0),
      "report_no_control: Skin file \\{/.*/t.skin\\} form \\{Main\\} has no control \\{Stop\\}");
  // A control lookup in an unknown form is reported as a missing control, while control_at reports
  // the form itself.
  EXPECT_DEATH(props_.get_integer(u"Nope", u"Play", u"X", 0),
               "report_no_control: .* form \\{Nope\\} has no control \\{Play\\}");
  EXPECT_DEATH(props_.get_integer(u"", u"Auto.Nothing", u"X", 0),
               "report_no_form: Skin file \\{.*\\} has no kind \\{Auto.Nothing\\}");
  EXPECT_DEATH(props_.control_at(u"Nope", 0), "report_no_form: .* has no form \\{Nope\\}");
}

}  // namespace
}  // namespace zazaviz
