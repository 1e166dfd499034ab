/*
 * Builds small skin images in memory and runs the validation, search, fitting and font-description
 * functions of the skin library over them. A test usually starts from a good image made by a
 * fixture or by a builder here, overwrites a few bytes at fixed offsets and checks that the result
 * changes as expected. The offsets written as plain numbers depend on the layout the builders
 * emit, so inserting a field or a string earlier in an image moves them. Each case works on its
 * own copy, so damage does not carry over to the next one.
 */
#include "skin/skin_image.h"

#include <gtest/gtest.h>

#include "tests/skin/skin_fixture.h"

namespace zazaviz::skin {
namespace {

using skintest::Bytes;

// Passes a pointer into the vector, so take a new view after changing or resizing the bytes rather
// than keeping one across the change.
SkinImage view(const Bytes& b) {
  return SkinImage(b.b.data(), b.b.size());
}

TEST(SkinHeader, MinimalSkinIsValid) {
  const Bytes s = skintest::minimal_skin();
  EXPECT_TRUE(header_valid(view(s)));
  EXPECT_EQ(validate_skin(view(s)), "");
  EXPECT_EQ(fixed_text(view(s), kAppNameOffset), u"Viruvuror_1.0");
}

TEST(SkinHeader, MalformedHeadersAreNotValid) {
  struct Case {
    const char* what;
    void (*damage)(Bytes&);
  };
  // The name fills 32 two-byte units from offset 8 and the device letters 32 from offset 476, so
  // the header ends at 476 + 64 = 540 and 539 bytes cut the last letter in half. "Viruvuror_1.0"
  // has 13 units with its zero at unit 13, which puts unit 20 in the tail that has to stay zero.
  const Case cases[] = {
      {"wrong magic", [](Bytes& b) { b.put16(6, 0x043E); }},
      {"32 non-zero name units",
       [](Bytes& b) {
         // Filling all 32 units leaves no room for the terminating zero.
         for (int i = 0; i < 32; ++i) b.put16(8 + 2 * i, u'x');
       }},
      {"a non-zero name unit after the zero", [](Bytes& b) { b.put16(8 + 2 * 20, u'x'); }},
      {"32 non-zero device letters",
       [](Bytes& b) {
         for (int i = 0; i < 32; ++i) b.put16(476 + 2 * i, u'S');
       }},
      {"a device letter after the zero", [](Bytes& b) { b.put16(476 + 2 * 31, u'P'); }},
      {"shorter than 540 bytes", [](Bytes& b) { b.b.resize(539); }},
  };
  for (const Case& c : cases) {
    Bytes s = skintest::minimal_skin();
    c.damage(s);
    EXPECT_FALSE(header_valid(view(s))) << c.what;
    // A 0x0 screen switches the size comparison off, so a refusal here comes from the damaged
    // header and not from a poor fit.
    EXPECT_FALSE(header_check(view(s), u"", false, 0, 0)) << c.what;
  }
}

// Truncated and corrupt images: each must be refused, and reading them must stay inside.
TEST(SkinStructure, DamagedImagesAreRefused) {
  struct Case {
    const char* what;
    void (*damage)(Bytes&);
  };
  // The offsets belong to the form node at 540: children at 540 and 544, name at 548, first
  // table's bounds at 552 and 556, controls root at 600, control count at 604. The node takes 68
  // bytes and ends at 608, so cutting the image to 600 removes its last two fields. Root 542 is
  // even but not a multiple of 4, which singles out the alignment rule.
  const Case cases[] = {
      {"forms root 0", [](Bytes& b) { b.put32(72, 0); }},
      {"forms root outside", [](Bytes& b) { b.put32(72, 4000); }},
      {"forms root misaligned", [](Bytes& b) { b.put32(72, 542); }},
      {"form node cut short", [](Bytes& b) { b.b.resize(600); }},
      {"node name outside", [](Bytes& b) { b.put32(548, 9000); }},
      {"node name odd", [](Bytes& b) { b.put32(548, 609); }},
      {"name not terminated",
       [](Bytes& b) {
         // Swaps the final zero unit for a letter. The image keeps its length, so only the missing
         // terminator can be the reason for refusal.
         b.b.resize(b.size() - 2);
         b.u16(u'x');
       }},
      {"table past-last before first", [](Bytes& b) { b.put32(556, 600); }},
      {"table outside", [](Bytes& b) { b.put32(556, 0xFFFFFFF8); }},
      {"integer table length not a multiple of 8", [](Bytes& b) { b.put32(556, 612); }},
      {"integer table misaligned",
       [](Bytes& b) {
         // The length is 618 - 610 = 8, a valid multiple, so only the start, which is not
         // divisible by 4, is wrong.
         b.put32(552, 610);
         b.put32(556, 618);
       }},
      {"control count negative", [](Bytes& b) { b.put32(604, 0xFFFFFFFF); }},
      {"control list outside", [](Bytes& b) { b.put32(604, 1000); }},
      {"controls root outside", [](Bytes& b) { b.put32(600, 10000); }},
      {"kinds root outside", [](Bytes& b) { b.put32(76, 10000); }},
      {"forms tree cycle", [](Bytes& b) { b.put32(540, 540); }},
      {"negative picture count", [](Bytes& b) { b.put32(80, 0xFFFFFFFF); }},
      {"name list outside",
       [](Bytes& b) {
         b.put32(84, 1);
         b.put32(88, 5000);
       }},
      {"more names than the list holds", [](Bytes& b) { b.put32(84, 100); }},
  };
  for (const Case& c : cases) {
    Bytes s = skintest::minimal_skin();
    c.damage(s);
    EXPECT_NE(validate_skin(view(s)), "") << c.what;
    // The searches never leave the image, validated or not.
    tree_search(view(s), view(s).u32(kFormsRootOffset), u"Main");
    // The results are ignored on purpose: the calls only have to return without reading outside
    // the buffer, which a memory checker would report.
    table_search(view(s), view(s).u32(kFormsRootOffset), Table::kInteger, u"Main");
  }
}

// A form node whose tables hold one record each, so each record's references can be damaged.
Bytes skin_with_records() {
  // The offsets noted beside the strings are used as literal references further down, so changing
  // a string's length means updating them. Records hold names as 16-bit offsets, which is why the
  // strings come early in the image.
  Bytes s = skintest::header();
  s.put32(80, 1);                       // P = 1
  s.put32(84, 1);                       // F = 1
  s.put32(88, 540);                     // name list
  s.text(u"bmp");                       // 540: picture 0
  s.text(u"9");                         // 548: font 0
  s.text(u"Main");                      // 552: form name and property name
  s.zeros(2);                           // 562: pad to 564
  const std::uint32_t node = s.size();  // 564: the form node
  s.u32(0).u32(0).u32(552);
  const std::uint32_t tables = s.size();
  s.zeros(48);      // six tables, patched below
  s.u32(0).u32(0);  // controls root, N
  // Writes the bounds of table t into the node, with `past` one byte beyond the last record. Table
  // 5, for example, has its bounds at 576 + 40 = 616 and 620.
  auto table = [&](int t, std::uint32_t first, std::uint32_t past) {
    s.put32(tables + 8 * t, first);
    s.put32(tables + 8 * t + 4, past);
  };
  // The start is taken before the record is appended and the end after it, so each table covers
  // exactly one record. This one runs from 632 to 640.
  std::uint32_t r = s.size();  // integer: name, 2 ignored bytes, value
  s.u16(552).u16(0).u32(7);
  table(0, r, s.size());
  r = s.size();  // point: name, x, y
  s.u16(552).u16(1).u16(2);
  table(1, r, s.size());
  r = s.size();  // string: name, value
  s.u16(552).u16(552);
  table(2, r, s.size());
  r = s.size();  // picture: name, 8 coordinates, index, stretch
  s.u16(552).zeros(16).u8(0).u8(1);
  table(3, r, s.size());
  r = s.size();  // colour: name, r, g, b, unused
  s.u16(552).u8(1).u8(2).u8(3).u8(0);
  table(4, r, s.size());
  // Font records need 4-byte alignment. The padding comes after table 4 has been closed, so it is
  // not counted as part of a colour record. With the present strings the size is 676 and nothing
  // is added.
  s.zeros(s.size() % 4 ? 4 - s.size() % 4 : 0);
  r = s.size();  // font: name, 2 ignored bytes, index
  s.u16(552).u16(0).u32(0);
  table(5, r, s.size());
  s.put32(72, node);
  return s;
}

TEST(SkinStructure, BadRecordReferencesAreRefused) {
  const Bytes good = skin_with_records();
  ASSERT_EQ(validate_skin(view(good)), "");
  // Two bytes are enough because the node lies at 564, far below 65536.
  const std::uint32_t node = good.b[72] | good.b[73] << 8;
  // Reads the start of table t from the undamaged image, so a case's own damage cannot shift the
  // address it writes to.
  auto first = [&](int t) { return view(good).u32(node + 12 + 8 * t); };
  struct Case {
    const char* what;
    int table;
    std::uint32_t field;  // offset in the record
    std::uint32_t value;
    int width;
  };
  // Each value breaks one rule: 553 lies inside the image but is odd, while 0xFFF0 is even but
  // beyond the end. With one picture and one font, index 1 is the first one out of range.
  const Case cases[] = {
      {"integer name outside", 0, 0, 0xFFFE, 2}, {"integer name odd", 0, 0, 553, 2},
      {"point name outside", 1, 0, 0xFFF0, 2},   {"string value outside", 2, 2, 0xFFF0, 2},
      {"picture index >= P", 3, 18, 1, 1},       {"colour name outside", 4, 0, 0xFFF0, 2},
      {"font index >= F", 5, 4, 1, 4},           {"font index negative", 5, 4, 0xFFFFFFFF, 4},
  };
  for (const Case& c : cases) {
    Bytes s = good;
    const std::uint32_t at = first(c.table) + c.field;
    // The width must match the field, or the write would spill into its neighbour: the picture
    // index is one byte and the stretch flag follows it directly.
    if (c.width == 1) s.b[at] = static_cast<std::uint8_t>(c.value);
    if (c.width == 2) s.put16(at, static_cast<std::uint16_t>(c.value));
    if (c.width == 4) s.put32(at, c.value);
    EXPECT_NE(validate_skin(view(s)), "") << c.what;
  }
}

// `forms` forms sharing one controls tree, a chain of `controls` nodes that all share one table
// of `records` integer properties: valid, and cheap to validate only when shared parts are
// checked once.
// With `chain`, form f's controls root is node controls - 1 - f % controls instead of the first:
// every form its own tree, each inside the next.
Bytes shared_skin(std::uint32_t forms, std::uint32_t controls, std::uint32_t records,
                  bool chain = false) {
  // The header's 540 bytes and the 4-byte name put the record table at 544. With 300 records of 8
  // bytes it ends at 2944, where the first control node starts.
  Bytes s = skintest::header();
  s.text(u"n");  // 540: every name
  const std::uint32_t table = s.size();
  for (std::uint32_t r = 0; r < records; ++r) s.u16(540).u16(0).u32(r);
  const std::uint32_t past = s.size();
  const std::uint32_t first_control = s.size();
  for (std::uint32_t c = 0; c < controls; ++c) {
    // A control node is 60 bytes: two children, a name and six table bounds. The size is read
    // before anything is appended, so adding 60 gives the next node's offset, and 0 ends the
    // chain.
    const std::uint32_t next = c + 1 < controls ? s.size() + 60 : 0;
    s.u32(0).u32(next).u32(540);
    s.u32(table).u32(past);
    for (int t = 1; t < 6; ++t) s.u32(0).u32(0);
  }
  // Has to run before the loop, while the size is still the offset of the first form node.
  s.put32(72, s.size());
  for (std::uint32_t f = 0; f < forms; ++f) {
    const std::uint32_t next = f + 1 < forms ? s.size() + 68 : 0;
    s.u32(0).u32(next).u32(540);
    for (int t = 0; t < 6; ++t) s.u32(0).u32(0);
    // With `chain` and 300 controls, form 0 gets node 299, form 1 gets node 298, whose tree
    // contains 299, and so on down to node 0. Small trees thus come before the larger ones around
    // them, so remembering only the roots already checked would not avoid repeated work.
    s.u32(first_control + (chain ? 60 * (controls - 1 - f % controls) : 0)).u32(0);
  }
  return s;
}

TEST(SkinStructure, SharedTreesAndTablesAreCheckedOnce) {
  const Bytes s = shared_skin(300, 300, 300);  // 27 million checks if each sharer rechecked
  ValidationCounts counts;
  EXPECT_EQ(validate_skin(view(s), &counts), "");
  // 300 forms plus 300 controls, and the single shared table's 300 records.
  EXPECT_EQ(counts.nodes, 600u);
  EXPECT_EQ(counts.records, 300u);
  // Trees nested in one another: each node's own checks once.
  EXPECT_EQ(validate_skin(view(shared_skin(300, 300, 300, true)), &counts), "");
  // The same counts object is passed again, so 600 rather than 1200 also shows that validation
  // starts its counts afresh.
  EXPECT_EQ(counts.nodes, 600u);
  EXPECT_EQ(counts.records, 300u);

  // Sharing hides nothing: a damaged shared record, and a controls tree that reaches one node
  // twice, are still refused.
  Bytes bad_record = s;
  // Damages the name of the last record, so the shared table has to be read to its end. The image
  // is 2944 + 18000 + 20400 = 41344 bytes, which leaves 0xFFF0 = 65520 outside. Much larger
  // arguments to shared_skin would bring it inside.
  bad_record.put16(544 + 8 * 299, 0xFFF0);
  EXPECT_EQ(validate_skin(view(bad_record)), "property name outside the image");
  Bytes twice = s;
  const std::uint32_t first_control = 544 + 8 * 300;
  // The chain from node 5 already leads through 6, 7 and 8 to node 9, so this adds a second path
  // without making a cycle.
  twice.put32(first_control + 60 * 5, first_control + 60 * 9);  // node 5's left: node 9
  EXPECT_EQ(validate_skin(view(twice)), "tree node reached twice");
}

TEST(SkinStructure, ProblemsListsEachDistinctProblemOnce) {
  Bytes s = skin_with_records();
  EXPECT_TRUE(skin_problems(view(s)).empty());
  const std::uint32_t node = s.b[72] | s.b[73] << 8;
  const std::uint32_t integers = view(s).u32(node + 12);
  // The font table is number 5, so its bounds lie 5 * 8 = 40 bytes after those of the integer
  // table.
  const std::uint32_t fonts = view(s).u32(node + 12 + 40);
  s.put16(integers, 0xFFF0);
  s.put32(fonts + 4, 5);
  s.put32(node + 8, 0xFFF0);  // the form's own name
  // The order is that of the checks, not of the damage above: the node's name first, then its
  // tables from integers to fonts.
  EXPECT_EQ(skin_problems(view(s)), (std::vector<std::string>{"node name outside the image",
                                                              "property name outside the image",
                                                              "font index out of range"}));
  // The first of them is what validation reports.
  EXPECT_EQ(validate_skin(view(s)), "node name outside the image");
  // The header alone is 540 bytes long, so there is no room after it for a form node.
  EXPECT_EQ(skin_problems(view(skintest::header())),
            std::vector<std::string>{"tree node outside the image"});
}

TEST(SkinSearch, TablesAndTrees) {
  const Bytes s = skin_with_records();
  const SkinImage img = view(s);
  const std::uint32_t root = img.u32(kFormsRootOffset);
  // A search returns the offset of the node or record it finds. Offset 0 lies in the header, so it
  // can stand for "not found".
  EXPECT_EQ(tree_search(img, root, u"Main"), root);
  EXPECT_EQ(tree_search(img, root, u"Mai"), 0u);
  EXPECT_EQ(tree_search(img, root, u"Main2"), 0u);
  const std::uint32_t r = table_search(img, root, Table::kInteger, u"Main");
  ASSERT_NE(r, 0u);
  EXPECT_EQ(img.i32(r + 4), 7);
  EXPECT_EQ(table_search(img, root, Table::kInteger, u"Other"), 0u);
}

TEST(SkinSearch, OrdinalComparison) {
  EXPECT_LT(compare_ordinal(u"Main", u"Main2"), 0);  // a prefix orders first
  EXPECT_LT(compare_ordinal(u"Z", u"a"), 0);         // case-sensitive, by code unit
  EXPECT_GT(compare_ordinal(u"\xE9", u"z"), 0);      // units compared as unsigned
  EXPECT_EQ(compare_ordinal(u"x", u"x"), 0);
}

TEST(SkinFit, ScaleAndFit) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> sizes;
    int w, h;
    bool fits;
    int scale;
  };
  // `fits` needs one whole factor for both sides, while choose_scale still picks a scale when no
  // entry fits exactly. For 480x640, the 100x100 entry would go 4 times and leave 80 columns, but
  // 230x100 goes twice and leaves 20, so the answer is 2.
  const Case cases[] = {
      {"exact fit at scale 2", {{176, 220}}, 352, 440, true, 2},
      {"exact fit of entry 1", {{176, 220}, {240, 320}}, 240, 320, true, 1},
      {"best fit scale 1", {{176, 208}}, 240, 320, false, 1},
      {"best fit prefers less leftover width", {{100, 100}, {230, 100}}, 480, 640, false, 2},
      {"nothing qualifies", {{300, 400}}, 240, 320, false, 1},
      {"empty size table fits all", {}, 240, 320, true, 1},
      {"screen 0x0 checks only name and letters", {{176, 220}}, 0, 0, true, 1},
  };
  for (const Case& c : cases) {
    Bytes s = skintest::minimal_skin();
    for (std::size_t j = 0; j < c.sizes.size(); ++j)
      skintest::set_size(s, static_cast<int>(j), c.sizes[j].first, c.sizes[j].second);
    EXPECT_EQ(header_check(view(s), u"Viruvuror_1.0", false, c.w, c.h), c.fits) << c.what;
    EXPECT_EQ(choose_scale(view(s), false, c.w, c.h), c.scale) << c.what;
  }
}

TEST(SkinFit, ApplicationName) {
  const Bytes s = skintest::minimal_skin();
  EXPECT_TRUE(header_check(view(s), u"", false, 0, 0));
  EXPECT_TRUE(header_check(view(s), u"Viruvuror_1.0", false, 0, 0));
  EXPECT_FALSE(header_check(view(s), u"Viruvuror_1.1", false, 0, 0));
  EXPECT_FALSE(header_check(view(s), u"viruvuror_1.0", false, 0, 0));
}

TEST(SkinFit, DeviceLetters) {
  struct Case {
    std::u16string letters;
    bool smartphone, pocket;
  };
  const Case cases[] = {
      {u"S", true, false}, {u"P", false, true}, {u"SP", true, true}, {u"", true, true}};
  for (const Case& c : cases) {
    Bytes s = skintest::minimal_skin();
    skintest::set_devices(s, c.letters);
    // The third argument picks the kind of device: true asks for a smartphone, false for a pocket
    // computer.
    EXPECT_EQ(header_check(view(s), u"", true, 0, 0), c.smartphone) << "smartphone";
    EXPECT_EQ(header_check(view(s), u"", false, 0, 0), c.pocket) << "pocket";
  }
}

TEST(FontDescription, Fields) {
  struct Case {
    std::u16string text;
    int size;
    bool bold, italic, underline;
    std::u16string face;
  };
  // The fields are size, bold, italic, underline and face, and the ones left out keep their
  // defaults. Any non-zero number sets a flag, as the 2 in "+11 2" does for bold. Spaces before
  // the face are skipped, but those after it belong to the name.
  const Case cases[] = {
      {u"10 1 0 0 Courier New", 10, true, false, false, u"Courier New"},
      {u"9", 9, false, false, false, u"Tahoma"},
      {u"", 12, false, false, false, u"Tahoma"},
      {u"-8 0 1 1  Arial Narrow ", -8, false, true, true, u"Arial Narrow "},
      {u"+11 2", 11, true, false, false, u"Tahoma"},
      {u"7 0 0 0", 7, false, false, false, u"Tahoma"},
  };
  for (const Case& c : cases) {
    FontDesc d;
    // Set before parsing to show that the parser leaves the scale alone, since it is not part of
    // the text.
    d.scale = 2;
    parse_font_description(c.text, d);
    EXPECT_EQ(d.size, c.size);
    EXPECT_EQ(d.bold, c.bold);
    EXPECT_EQ(d.italic, c.italic);
    EXPECT_EQ(d.underline, c.underline);
    EXPECT_EQ(d.face, c.face);
    EXPECT_EQ(d.scale, 2);
  }
}

}  // namespace
}  // namespace zazaviz::skin
