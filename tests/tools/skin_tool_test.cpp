#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>

#include "platform/raster/font.h"
#include "skin/properties_impl.h"
#include "skin/skin_image.h"
#include "tests/skin/skin_fixture.h"
#include "tools/skin/skin_check.h"
#include "tools/skin/skin_source.h"

namespace {

namespace sk = zazaviz::skin;

// Reads the file in blocks of up to 4096 bytes, in binary mode so that compiled skins come through
// unchanged. A file that cannot be opened gives an empty string, the same as an empty file.
std::string slurp(const std::string& path) {
  std::string s;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
    std::fclose(f);
  }
  return s;
}

std::string test_skin_source() {
  return slurp(std::string(SKIN_ASSETS) + "/test/everything.txt");
}

// Runs the tool; returns its exit status and standard output (with standard error when asked:
// "2>&1" at the end of `args`).
int run(const std::string& args, std::string* out) {
  // popen hands the line to a shell, which is why redirections inside args work. It also means
  // that the shell splits the arguments at spaces.
  FILE* p = popen((std::string(SKIN_TOOL) + " " + args).c_str(), "r");
  char buf[4096];
  out->clear();
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out->append(buf, n);
  // The output is read to its end before pclose waits for the tool; a tool still writing into a
  // full pipe would otherwise not finish normally.
  const int status = pclose(p);
  // A tool ended by a signal gives -1, so a crash cannot pass for one of the statuses 0, 1 or 2
  // that the tests expect.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SkinTool, CompileDecompileCompileIsByteIdentical) {
  const std::vector<std::uint8_t> first = skintest::compile(test_skin_source());
  std::string error;
  const auto back = skintool::decompile(first, &error);
  ASSERT_TRUE(back) << error;
  const std::string text = skintool::write_source(*back);
  EXPECT_EQ(skintest::compile(text), first);
  // The decompiled text is a fixed point too.
  EXPECT_EQ(skintool::write_source(*skintool::decompile(skintest::compile(text), &error)), text);
}

TEST(SkinTool, EveryAssetSkinCompilesAndRoundTrips) {
  int count = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(SKIN_ASSETS)) {
    // Compiled skins and bitmaps may lie in the same tree; just the text sources are taken.
    if (entry.path().extension() != ".txt") continue;
    ++count;
    std::string error;
    const auto source =
        skintool::parse_source(slurp(entry.path().string()), entry.path().string(), &error);
    ASSERT_TRUE(source) << error;
    const auto image = skintool::compile(*source, &error);
    ASSERT_TRUE(image) << error;
    EXPECT_EQ(skintest::compile(skintool::write_source(*skintool::decompile(*image, &error))),
              *image)
        << entry.path();
  }
  // Without this lower bound a wrong or empty asset directory would let the loop run zero times
  // and the test pass.
  EXPECT_GE(count, 2);
}

// Guards the reach of the round-trip tests: a record type that dropped out of everything.txt would
// no longer be exercised by them, and nothing else would say so.
TEST(SkinTool, CompiledSkinUsesEveryRecordType) {
  const std::vector<std::uint8_t> image = skintest::compile(test_skin_source());
  const std::string path = std::string(SKIN_ASSETS) + "/test/everything.skin";
  zazaviz::PropertiesImpl impl(std::u16string(path.begin(), path.end()), image,
                               {false, 240, 320, 0, 26, 240, 268});
  EXPECT_TRUE(impl.valid()) << impl.damage();
  std::string error;
  const auto s = skintool::decompile(image, &error);
  ASSERT_TRUE(s);
  // One flag per property table, in the order integer, point, string, picture, color, font. The
  // flags are only ever set, so one use in any form, control or kind is enough.
  bool seen[6] = {};
  auto note = [&](const skintool::PropertySet& p) {
    seen[0] |= !p.integers.empty();
    seen[1] |= !p.points.empty();
    seen[2] |= !p.strings.empty();
    seen[3] |= !p.pictures.empty();
    seen[4] |= !p.colors.empty();
    seen[5] |= !p.fonts.empty();
  };
  // Set once a control without a kind value turns up, so that the asset keeps covering controls of
  // that sort as well.
  bool unlisted = false;
  for (const auto& f : s->forms) {
    note(f.properties);
    for (const auto& c : f.controls) {
      note(c.properties);
      unlisted |= !c.kind.has_value();
    }
  }
  for (const auto& k : s->kinds) note(k.properties);
  for (bool b : seen) EXPECT_TRUE(b);
  EXPECT_TRUE(unlisted);
  EXPECT_FALSE(s->kinds.empty());
}

TEST(SkinTool, JsonParses) {
  std::string error;
  const auto s = skintool::decompile(skintest::compile(test_skin_source()), &error);
  ASSERT_TRUE(s);
  const nlohmann::json j = nlohmann::json::parse(skintool::write_json(*s));
  EXPECT_EQ(j["application"], "Viruvuror_1.0");
  // Index 1 is the second form of everything.txt, so inserting a form before Main in the asset
  // breaks these lookups. A point is written as an array of x and y.
  EXPECT_EQ(j["forms"][1]["name"], "Main");
  EXPECT_EQ(j["forms"][1]["controls"][0]["properties"]["point"]["Position"],
            nlohmann::json({10, 20}));
}

// The name "s.txt" is merely the label for messages; the source text is passed in directly and no
// file is read.
TEST(SkinTool, SourceErrorsNameFileAndLine) {
  struct Case {
    const char* source;
    const char* error;
  };
  const Case cases[] = {
      {"form Main\n  integer X 1\n  integer X 2\n",
       "s.txt:3: property X defined twice in this table"},
      {"form Main\n  point P 1\n", "s.txt:2: usage: point NAME X Y"},
      {"form Main\n  point P 1 40000\n", "s.txt:2: number 40000 outside -32768..32767"},
      {"form Main\n  picture P nope 0 0 0 0 0 0 0 0\n", "s.txt:2: bitmap nope is not declared"},
      {"form Main\n  font F \"9\"\n", "s.txt:2: font \"9\" is not declared with fontdesc"},
      {"bitmap b\nform Main\n  picture P b 0 0 0 0 0 0 0 0 strech\n",
       "s.txt:3: expected stretch or tile, got \"strech\""},
      {"integer X 1\n", "s.txt:1: integer property outside a form, control or kind"},
      {"\n\ncontrol A\n", "s.txt:3: control outside a form"},
      {"form A\nform A\n", "s.txt:2: form A defined twice"},
      {"form A\n control B\n control B\n", "s.txt:3: control B defined twice in this form"},
      {"form A\n string S \"open\n", "s.txt:2: unterminated string"},
      {"application \"0123456789012345678901234567890123\"\nform A\n",
       "s.txt:1: application name longer than 31 units"},
      {"frobnicate\n", "s.txt:1: unknown statement \"frobnicate\""},
      {"# nothing\n", "s.txt:1: a skin needs at least one form"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(skintool::parse_source(c.source, "s.txt", &error)) << c.source;
    EXPECT_EQ(error, c.error);
  }
}

TEST(SkinTool, SourceMayStartWithAByteOrderMark) {
  // Some editors begin UTF-8 files with one; it is not part of the first statement.
  std::string error;
  // The byte order mark is a literal of its own because a hex escape takes in all hex digits that
  // follow: joined to "form", \xBF would swallow the f.
  const auto s = skintool::parse_source(
      "\xEF\xBB\xBF"
      "form Main\n",
      "s.txt", &error);
  ASSERT_TRUE(s) << error;
  EXPECT_EQ(s->forms.at(0).name, u"Main");
}

TEST(SkinTool, ShortOffsetsMustReachEveryPropertyString) {
  // Property strings fill the first 64 KB, so a later control's texts would start past it. The
  // error names the first node whose texts do not fit, and its line.
  std::string src = "form Main\n";
  // Each text has 1000 letters plus its number, so 1001 or 1002 units of two bytes. The texts
  // before C132 come to 64108 bytes and those before C133 to 66112, which is past 65536. The
  // number also makes every text different, so none can share storage with another.
  for (int i = 0; i < 40; ++i)
    src += "  control C" + std::to_string(100 + i) + "\n    string S \"" +
           std::string(1000, static_cast<char>('a' + i % 26)) + std::to_string(i) + "\"\n";
  std::string error;
  const auto parsed = skintool::parse_source(src, "big.txt", &error);
  ASSERT_TRUE(parsed) << error;
  int line = 0;
  EXPECT_FALSE(skintool::compile(*parsed, &error, &line));
  EXPECT_EQ(line, 2 + 2 * 33);  // control C133
  EXPECT_EQ(error,
            "the texts of control C133 of form Main would start past the first 65536 bytes of "
            "the skin, which 16-bit offsets cannot reach; shorten the texts up to here");

  skintest::TempDir dir;
  skintest::write_file(dir.path / "big.txt", {src.begin(), src.end()});
  std::string out;
  const std::string path = (dir.path / "big.txt").string();
  // The program puts path and line before the library's message and exits with 1, which keeps a
  // skin that cannot be compiled apart from a usage error, status 2.
  EXPECT_EQ(run("compile " + path + " -o " + dir.path.string() + "/big.skin 2>&1", &out), 1);
  EXPECT_EQ(out, path + ":68: " + error + "\n");
}

TEST(SkinTool, StringsNeedingEscapesRoundTrip) {
  const std::string src =
      "form \"Main Form\"\n  string T \"a\\\"b\\\\c\\n\\u0001\\uD800 \xC3\xA4\"\n  control \"#x\" "
      "\"\"\n";
  const std::vector<std::uint8_t> image = skintest::compile(src);
  std::string error;
  const auto s = skintool::decompile(image, &error);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->forms[0].name, u"Main Form");
  EXPECT_EQ(s->forms[0].properties.strings.at(u"T"), u"a\"b\\c\n\u0001\xD800 \u00E4");
  EXPECT_EQ(skintest::compile(skintool::write_source(*s)), image);
}

TEST(SkinTool, CommandLine) {
  skintest::TempDir dir;
  const std::string d = dir.path.string();
  std::string out;
  ASSERT_EQ(
      run("compile " + std::string(SKIN_ASSETS) + "/test/everything.txt -o " + d + "/a.skin", &out),
      0)
      << out;
  ASSERT_EQ(run("decompile " + d + "/a.skin > " + d + "/a.txt", &out), 0) << out;
  ASSERT_EQ(run("compile " + d + "/a.txt -o " + d + "/b.skin", &out), 0) << out;
  EXPECT_EQ(slurp(d + "/a.skin"), slurp(d + "/b.skin"));
  ASSERT_EQ(run("decompile --json " + d + "/a.skin", &out), 0);
  EXPECT_NO_THROW(nlohmann::json::parse(out));

  skintest::write_file(dir.path / "bad.txt", {'f', 'o', 'r', 'm', '\n'});
  EXPECT_NE(run("compile " + d + "/bad.txt -o " + d + "/bad.skin 2>&1", &out), 0);
  // Only the first line is compared. If there is no newline, npos + 1 wraps to 0 and the
  // comparison fails on an empty string.
  EXPECT_EQ(out.substr(0, out.find('\n') + 1), d + "/bad.txt:1: usage: form NAME\n");

  // Bitmaps are found next to the archive.
  for (const char* bmp : {"background.bmp", "buttons.bmp"})
    skintest::write_file(dir.path / bmp, skintest::tiny_bmp());
  ASSERT_EQ(run("pack " + d + "/p.zip " + d + "/buttons.bmp " + d + "/a.skin", &out), 0) << out;
  // decompile reads the archive's skin entry, as the loader does.
  std::string from_zip;
  ASSERT_EQ(run("decompile " + d + "/p.zip", &from_zip), 0);
  EXPECT_EQ(from_zip, slurp(d + "/a.txt"));
  // 352x440 is 176x220 times 2, hence the scale of 2 in the report.
  EXPECT_EQ(run("check " + d + "/p.zip --device=smartphone --screen=352x440 --form About", &out),
            0);
  // The form asked for is marked + and shows its details; the others are marked - and show their
  // names alone.
  EXPECT_EQ(out,
            "valid: yes\nfits: yes\nscale: 2\nform: About\n"
            "-Main2\n"
            "-Main\n"
            "+About Size=0 0 Devices= good_for_device\n"
            "-MainFull\n");
}

TEST(SkinTool, CheckFollowsTheDeviceKindOfEachCall) {
  // One process may check for both device kinds: each call decides device letters and work area.
  skintest::TempDir dir;
  skintest::write_file(dir.path / "s.skin",
                       skintest::compile("application \"Viruvuror_1.0\"\ndevices \"S\"\n"
                                         "form Main\n  point Size 240 266\n"));
  const std::string path = (dir.path / "s.skin").string();
  const std::string form = "Main";
  // Both calls read the same file and differ in the smartphone flag alone. A device kind
  // remembered from the first call would make the second one report "fits: yes" as well.
  EXPECT_EQ(skintool::check_skin(path, true, 240, 320, &form),
            "valid: yes\nfits: yes\nscale: 1\nform: Main\n"
            "+Main Size=240 266 Devices= good_for_device\n");
  // The skin stays valid although it does not fit: the letter S does not admit a pocket computer,
  // which concerns the device and not the file.
  EXPECT_EQ(skintool::check_skin(path, false, 240, 320, &form),
            "valid: yes\nfits: no\nscale: 1\nform: Main\n"
            "+Main Size=240 266 Devices= good_for_device\n");
}

TEST(SkinTool, CheckSaysWhyASkinIsNotValidOrDoesNotFit) {
  skintest::TempDir dir;
  const std::string d = dir.path.string() + "/";
  const std::string app = "application \"Viruvuror_1.0\"\n";
  struct Case {
    const char* file;
    std::vector<std::uint8_t> bytes;
    bool smartphone;
    std::string notes;  // after "PATH: "
  };
  // Each case but the first has a single fault, so exactly one note is expected. The 600 bytes of
  // text.skin exceed the 540 of a header, which takes it past the length check to the check of the
  // magic. In small.skin, 176x220 is too small at scale 1 and already 352x440 at scale 2.
  const Case cases[] = {
      {"good.skin", skintest::compile(app + "size 240 320\nform Main\n"), false, ""},
      {"junk.skin", {1, 2, 3}, false, "3 bytes, fewer than the 540 of a skin header"},
      {"text.skin", std::vector<std::uint8_t>(600, 'x'), false,
       "not a compiled skin (its first 8 bytes are not the skin magic)"},
      {"plain.zip", skintool::write_zip({{"face.bmp", skintest::tiny_bmp()}}), false,
       "a zip archive without a .skin entry"},
      {"nobmp.skin", skintest::compile(app + "bitmap face\nform Main\n"), false,
       "bitmap face does not load: " + d + "face.bmp is missing or not a readable BMP"},
      {"letters.skin", skintest::compile(app + "devices \"S\"\nform Main\n"), false,
       "device letters \"S\" do not admit a pocket computer (P)"},
      {"pletters.skin", skintest::compile(app + "devices \"P\"\nform Main\n"), true,
       "device letters \"P\" do not admit a keypad smartphone (S)"},
      {"noname.skin", skintest::compile("form Main\n"), false,
       "application name \"\" is not \"Viruvuror_1.0\", so the program does not offer this skin"},
      {"small.skin", skintest::compile(app + "size 176 220\nform Main\n"), false,
       "no size entry, times 1, 2, 3 or 4, is the screen 240x320"},
  };
  for (const Case& c : cases) {
    skintest::write_file(dir.path / c.file, c.bytes);
    std::string notes;
    skintool::check_skin(d + c.file, c.smartphone, 240, 320, nullptr, &notes);
    const std::string lines = c.notes.empty() ? "" : d + c.file + ": " + c.notes + "\n";
    EXPECT_EQ(notes, lines) << c.file;
  }
  std::string notes;
  skintool::check_skin(d + "missing.skin", false, 240, 320, nullptr, &notes);
  EXPECT_EQ(notes, d + "missing.skin: cannot be read whole (missing, unreadable or cut short)\n");
}

TEST(SkinTool, CheckReportsEveryProblem) {
  skintest::TempDir dir;
  const std::string d = dir.path.string() + "/";
  const std::string app = "application \"Viruvuror_1.0\"\n";
  // Two bitmaps missing, a third present under a name holding "%" and ":".
  skintest::write_file(dir.path / "vol100%:a.bmp", skintest::tiny_bmp());
  // The bitmap that is present stands between the two missing ones, so the check has to go on
  // after the first failure and must not report the middle one.
  skintest::write_file(dir.path / "bmps.skin",
                       skintest::compile(app + "bitmap one\nbitmap vol100%:a\nbitmap two\n"
                                               "form Main\n"));
  // Wrong letters, application name and size at once.
  skintest::write_file(dir.path / "all.skin",
                       skintest::compile("devices \"S\"\nsize 176 220\nform Main\n"));
  // Two kinds of damage.
  std::vector<std::uint8_t> damaged = skintest::compile(app + "form Main\n  integer A 1\n");
  {
    const sk::SkinImage image(damaged.data(), damaged.size());
    // Both offsets are looked up before any byte is changed, while the image can still be walked.
    const std::uint32_t form = image.u32(sk::kFormsRootOffset);
    const std::uint32_t integers = sk::table_first(image, form, sk::Table::kInteger);
    // Read low byte first, F0 FF is the offset 65520, far beyond the end of this small image.
    damaged[integers] = 0xF0;  // the property's name: outside the image
    damaged[integers + 1] = 0xFF;
    damaged[form + sk::kNodeName] = 0xF0;  // the form's name too
    damaged[form + sk::kNodeName + 1] = 0xFF;
  }
  skintest::write_file(dir.path / "damaged.skin", damaged);
  struct Case {
    const char* file;
    std::vector<std::string> notes;  // after "PATH: "
  } cases[] = {
      {"bmps.skin",
       {"bitmap one does not load: " + d + "one.bmp is missing or not a readable BMP",
        "bitmap two does not load: " + d + "two.bmp is missing or not a readable BMP"}},
      {"all.skin",
       {"device letters \"S\" do not admit a pocket computer (P)",
        "application name \"\" is not \"Viruvuror_1.0\", so the program does not offer this skin",
        "no size entry, times 1, 2, 3 or 4, is the screen 240x320"}},
      {"damaged.skin",
       {"damaged: node name outside the image", "damaged: property name outside the image"}},
  };
  // The notes are compared as one string, so their order counts and an extra note fails the test.
  // For damaged.skin the node name comes first, although the property name was overwritten first.
  for (const Case& c : cases) {
    std::string notes, expected;
    for (const std::string& line : c.notes) expected += d + c.file + ": " + line + "\n";
    skintool::check_skin(d + c.file, false, 240, 320, nullptr, &notes);
    EXPECT_EQ(notes, expected) << c.file;
  }
}

TEST(SkinTool, CheckWarnsOfAFontFaceThatIsNotInstalled) {
  platform::FontRequest missing;
  missing.face = u"No Such Face Zq";
  // Asking for a face that does not exist yields the font used in its place. Its family name
  // differs between machines, so it is read here instead of being written into the test.
  const auto stand_in = platform::RasterFont::create(missing);
  ASSERT_TRUE(stand_in);
  ASSERT_FALSE(stand_in->families().empty());
  const std::string installed = stand_in->families().front();

  skintest::TempDir dir;
  const std::string path = (dir.path / "f.skin").string();
  // The missing face appears twice, in sizes 9 and 11, but one warning is expected for it. The
  // installed face between them must not be mentioned.
  skintest::write_file(path, skintest::compile("application \"Viruvuror_1.0\"\n"
                                               "fontdesc \"9 0 0 0 No Such Face Zq\"\n"
                                               "fontdesc \"10 1 0 0 " +
                                               installed +
                                               "\"\n"
                                               "fontdesc \"11 0 0 0 No Such Face Zq\"\n"
                                               "form Main\n"));
  std::string notes;
  // Starts as false so that the check below proves that check_skin sets it.
  bool usable = false;
  EXPECT_EQ(skintool::check_skin(path, false, 240, 320, nullptr, &notes, &usable),
            "valid: yes\nfits: yes\nscale: 1\n");
  EXPECT_TRUE(usable);  // a warning, not a problem
  EXPECT_EQ(notes, path + ": warning: font face \"No Such Face Zq\" is not installed; \"" +
                       installed + "\" stands in\n");
}

TEST(SkinTool, CheckStatusSaysWhetherTheSkinIsUsable) {
  skintest::TempDir dir;
  const std::string d = dir.path.string() + "/";
  skintest::write_file(dir.path / "junk.skin", {1, 2, 3});
  skintest::write_file(dir.path / "good.skin",
                       skintest::compile("application \"Viruvuror_1.0\"\nsize 240 320\n"
                                         "form Main\n"));
  std::string out;
  // run captures standard output alone; the redirection just keeps the notes out of the test log.
  EXPECT_EQ(run("check " + d + "junk.skin --screen=240x320 --form Main 2>/dev/null", &out), 1);
  EXPECT_EQ(out, "valid: no\nfits: no\nscale: 1\nform: none\n");
  // Without --form the report ends after the scale, with no form line.
  EXPECT_EQ(run("check " + d + "good.skin --screen=240x320", &out), 0);
  EXPECT_EQ(out, "valid: yes\nfits: yes\nscale: 1\n");
  // Valid, but not for this screen.
  EXPECT_EQ(run("check " + d + "good.skin --screen=200x200 2>/dev/null", &out), 1);
  EXPECT_EQ(out, "valid: yes\nfits: no\nscale: 1\n");
}

TEST(SkinTool, UsageErrorsExit2AndHelpExits0) {
  std::string out;
  // Standard error is merged in so that the test can demand some explanation along with status 2,
  // wherever it is printed.
  for (const char* args : {"", "frobnicate", "check", "check x.skin", "compile a.txt",
                           "decompile a.skin --bogus", "--bogus", "pack"}) {
    EXPECT_EQ(run(std::string(args) + " 2>&1", &out), 2) << args;
    EXPECT_FALSE(out.empty()) << args;
  }
  // The test creates no x.skin. Status 2 shows that the malformed screen size is treated as a
  // usage error, not as an unusable skin, which gives 1.
  EXPECT_EQ(run("check x.skin --screen=wide 2>&1", &out), 2);
  // Help that was asked for has to arrive on standard output, since standard error is not captured
  // here.
  EXPECT_EQ(run("--help", &out), 0);
  EXPECT_NE(out.find("Usage:"), std::string::npos) << out;
  EXPECT_EQ(run("pack --help", &out), 0);
  EXPECT_NE(out.find("only its .skin entry"), std::string::npos) << out;
}

TEST(SkinTool, PackRefusesDuplicatesAndSaysBitmapsShipBeside) {
  skintest::TempDir dir;
  const std::string d = dir.path.string() + "/";
  std::filesystem::create_directories(dir.path / "other");
  skintest::write_file(dir.path / "a.skin", skintest::compile("form Main\n"));
  skintest::write_file(dir.path / "face.bmp", skintest::tiny_bmp());
  skintest::write_file(dir.path / "other" / "FACE.bmp", skintest::tiny_bmp());
  std::string out;
  // The skin names no bitmap, so the notice follows from the packed files and not from what the
  // skin uses. It does not change the exit status.
  EXPECT_EQ(run("pack " + d + "p.zip " + d + "a.skin " + d + "face.bmp 2>&1", &out), 0);
  EXPECT_EQ(out, d + "p.zip: the loader reads only the archive's .skin entry; ship face.bmp "
                     "beside the archive\n");
  // Entries are named without their directory and compared without regard to case, so face.bmp and
  // other/FACE.bmp collide. The refusal must leave no archive behind.
  EXPECT_EQ(
      run("pack " + d + "q.zip " + d + "a.skin " + d + "face.bmp " + d + "other/FACE.bmp 2>&1",
          &out),
      2);
  EXPECT_EQ(out, d + "other/FACE.bmp: a second entry named FACE.bmp\n");
  EXPECT_FALSE(std::filesystem::exists(dir.path / "q.zip"));
}

}  // namespace
