/*
 * Checks the text form of registry files in both directions: parse_file turns text into a tree of
 * keys, and format_file turns a tree back into text. The parsing tests walk to a key with at() and
 * compare raw bytes, using sz() to build the expected data of strings. A parse reports one error
 * line but still returns what it could read, so the tests for bad input look at both the error and
 * the tree.
 */
#include "platform/storage/registry_format.h"

#include <gtest/gtest.h>

#include <string>

namespace platform::registry {
namespace {

const std::string kHeader = "Windows Registry Editor Version 5.00\n\n";

// Builds the stored bytes of a string value: UTF-16 with the low byte first, then a two-byte
// terminator. For example, "x" becomes 78 00 00 00.
std::vector<std::uint8_t> sz(std::u16string_view text) {
  std::vector<std::uint8_t> out;
  for (char16_t c : text) {
    out.push_back(static_cast<std::uint8_t>(c & 0xFF));
    out.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  out.push_back(0);
  out.push_back(0);
  return out;
}

// Goes down one name per step and gives null at the first missing one; an empty path gives root
// itself. The result points into the tree passed in, so that tree must outlive it.
const Key* at(const Key& root, std::initializer_list<std::u16string_view> path) {
  const Key* k = &root;
  for (auto name : path) {
    k = k->find_child(name);
    if (k == nullptr) return nullptr;
  }
  return k;
}

TEST(RegistryFormat, ParsesEveryKindOfLine) {
  // The first two lines after the header end in CR LF and the others in LF, so both endings must
  // work within one file.
  const std::string text = kHeader +
                           "; a comment\r\n"
                           "[HKEY_CURRENT_USER\\Software\\Orvek]\r\n"
                           "\"Log\"=dword:00000001\n"
                           "\"Short\"=dword:3c\n"
                           "@=\"default\"\n"
                           "\"Quote\"=\"say \\\"hi\\\" \\\\ there\"\n"
                           "\"Blob\"=hex:01,02,\\\n"
                           "  03,ff\n"
                           "\"Empty\"=hex:\n"
                           "\"Multi\"=hex(7):41,00,00,00\n"
                           "  \"Spaced\" = \"x\"  \n"
                           "\n"
                           "[hkey_current_user\\software\\ORVEK\\Metronome]\n"
                           "\"Skin\"=\"Caf\xC3\xA9\"\n"
                           "\"Latin\"=\"\xE9\"\n";
  const ParseResult r = parse_file(text, Root::current_user);
  EXPECT_EQ(r.error_line, 0) << r.error;
  const Key* orvek = at(r.root, {u"Software", u"Orvek"});
  ASSERT_NE(orvek, nullptr);
  // Looking up "log" finds "Log", because names ignore case. The number is stored low byte first,
  // so 00000001 becomes 1, 0, 0, 0.
  EXPECT_EQ(orvek->find_value(u"log")->data, (std::vector<std::uint8_t>{1, 0, 0, 0}));
  // Fewer than eight digits are allowed and the missing high ones count as zero.
  EXPECT_EQ(orvek->find_value(u"Short")->data, (std::vector<std::uint8_t>{0x3c, 0, 0, 0}));
  // The default value, written @ in the file, is stored under the empty name.
  EXPECT_EQ(orvek->find_value(u"")->data, sz(u"default"));
  EXPECT_EQ(orvek->find_value(u"Quote")->data, sz(u"say \"hi\" \\ there"));
  EXPECT_EQ(orvek->find_value(u"Blob")->type, type::binary);
  // The backslash after "02," joins the next line to the list, and that line's leading spaces are
  // skipped.
  EXPECT_EQ(orvek->find_value(u"Blob")->data, (std::vector<std::uint8_t>{1, 2, 3, 0xff}));
  EXPECT_TRUE(orvek->find_value(u"Empty")->data.empty());
  // The number in hex(7) is kept as the value's type.
  EXPECT_EQ(orvek->find_value(u"Multi")->type, 7u);
  EXPECT_EQ(orvek->find_value(u"Spaced")->data, sz(u"x"));
  const Key* metronome = at(r.root, {u"Software", u"Orvek", u"Metronome"});
  ASSERT_NE(metronome, nullptr);
  // The second key line spells the root and both parent names in another case, yet Metronome lands
  // under the existing Orvek rather than in a second branch.
  EXPECT_EQ(metronome->name, u"Metronome");
  EXPECT_EQ(at(r.root, {u"Software"})->name, u"Software");  // the first written case stays
  // C3 A9 is é in UTF-8, while the lone E9 in Latin is not valid UTF-8 and is read as a Latin-1
  // byte. Both must give U+00E9.
  EXPECT_EQ(metronome->find_value(u"Skin")->data, sz(u"Caf\u00e9"));
  EXPECT_EQ(metronome->find_value(u"Latin")->data, sz(u"\u00e9"));
}

// If lines were joined before comments were dropped, the Skin line would become part of the
// comment and vanish without an error.
TEST(RegistryFormat, ACommentEndingInABackslashDoesNotSwallowTheNextLine) {
  const std::string text = kHeader +
                           "[HKEY_CURRENT_USER\\Software]\n"
                           "; skins used to live in C:\\\n"
                           "\"Skin\"=\"x\"\n";
  const ParseResult r = parse_file(text, Root::current_user);
  EXPECT_EQ(r.error_line, 0) << r.error;
  const Key* software = at(r.root, {u"Software"});
  ASSERT_NE(software, nullptr);
  ASSERT_NE(software->find_value(u"Skin"), nullptr);
  EXPECT_EQ(software->find_value(u"Skin")->data, sz(u"x"));
}

TEST(RegistryFormat, AnEmptyFileIsAnEmptyRoot) {
  // No content means no error, even without a header: nothing at all, blank lines, a lone UTF-8
  // byte order mark, or just the older REGEDIT4 header.
  for (const std::string text : {"", "\n\n", "\xEF\xBB\xBF", "REGEDIT4\n"}) {
    const ParseResult r = parse_file(text, Root::users);
    EXPECT_EQ(r.error_line, 0);
    EXPECT_TRUE(r.root.children.empty());
  }
}

// Each file has one bad line; everything else is still read.
struct BadCase {
  const char* what;
  std::string body;  // after the header and a [HKEY_CURRENT_USER\A] line (line 3)
  int line;
};

TEST(RegistryFormat, ReportsTheFirstBadLineAndKeepsTheRest) {
  const BadCase cases[] = {
      {"no equals", "\"X\"\n", 4},
      {"unknown data", "\"X\"=word:1\n", 4},
      {"dword too long", "\"X\"=dword:123456789\n", 4},
      {"dword not hex", "\"X\"=dword:12g\n", 4},
      {"bad hex byte", "\"X\"=hex:1,zz\n", 4},
      {"hex without commas", "\"X\"=hex:01 02\n", 4},
      {"bad hex type", "\"X\"=hex(q):01\n", 4},
      {"unclosed quote", "\"X\"=\"abc\n", 4},
      {"unknown escape", "\"X\"=\"a\\nb\"\n", 4},
      {"text after a string", "\"X\"=\"a\" b\n", 4},
      {"bare word", "Skin=x\n", 4},
      {"control character in a name", "\"a\tb\"=dword:1\n", 4},
      {"unclosed key", "\"Ok\"=dword:1\n[HKEY_CURRENT_USER\\B\n", 5},
      {"key of another root", "[HKEY_LOCAL_MACHINE\\B]\n\"Lost\"=dword:1\n", 4},
      {"empty key name", "[HKEY_CURRENT_USER\\\\B]\n", 4},
      {"nested too deep",
       "[HKEY_CURRENT_USER" +
           [] {
             std::string s;
             // The loop runs kMaxKeyDepth + 1 times, which makes the path one level deeper than
             // allowed.
             for (std::size_t i = 0; i <= kMaxKeyDepth; ++i) s += "\\k";
             return s;
           }() +
           "]\n",
       4},
      {"continuation into a key line", "\"X\"=hex:01,\\\n", 4},
      {"continuation into a value line", "\"X\"=hex:01,\\\n\"Y\"=dword:1\n", 4},
      {"continuation into a default value", "\"X\"=hex:01,\\\n  @=\"d\"\n", 4},
      {"second of two errors", "\"Ok\"=dword:1\n\"X\"\n\"Y\"\n", 5},
  };
  for (const BadCase& c : cases) {
    // The Z key follows the bad text directly, so finding Kept shows that the parser recovers at
    // the next key line, even after an unclosed quote or a list that ends in a backslash.
    const std::string text = kHeader + "[HKEY_CURRENT_USER\\A]\n" + c.body +
                             "[HKEY_CURRENT_USER\\Z]\n\"Kept\"=dword:2\n";
    const ParseResult r = parse_file(text, Root::current_user);
    EXPECT_EQ(r.error_line, c.line) << c.what;
    EXPECT_FALSE(r.error.empty()) << c.what;
    const Key* z = at(r.root, {u"Z"});
    ASSERT_NE(z, nullptr) << c.what;
    EXPECT_NE(z->find_value(u"Kept"), nullptr) << c.what;
  }
}

// A list cut short by a line that starts a key or a value leaves that line to its own key.
TEST(RegistryFormat, AContinuationEndsAtALineThatStartsAKeyOrAValue) {
  const std::string text = kHeader +
                           "[HKEY_CURRENT_USER\\A]\n"
                           "\"Blob\"=hex:01,02,\\\n"
                           "[HKEY_CURRENT_USER\\B]\n"
                           "\"InB\"=dword:1\n"
                           "\"Cut\"=hex:03,\\\n"
                           "\"AlsoInB\"=dword:2\n"
                           "\"Whole\"=hex:04,\\\n"
                           "  05\n";
  const ParseResult r = parse_file(text, Root::current_user);
  EXPECT_EQ(r.error_line, 4);
  const Key* a = at(r.root, {u"A"});
  const Key* b = at(r.root, {u"B"});
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // A list that is cut short is dropped whole; the bytes 01,02 already read do not become a
  // shorter value.
  EXPECT_TRUE(a->values.empty());
  EXPECT_NE(b->find_value(u"InB"), nullptr);
  EXPECT_NE(b->find_value(u"AlsoInB"), nullptr);
  EXPECT_EQ(b->find_value(u"Cut"), nullptr);
  ASSERT_NE(b->find_value(u"Whole"), nullptr);
  EXPECT_EQ(b->find_value(u"Whole")->data, (std::vector<std::uint8_t>{4, 5}));
}

TEST(RegistryFormat, AMissingHeaderIsAnErrorButTheContentIsRead) {
  const ParseResult r = parse_file("[HKEY_USERS\\A]\n\"V\"=dword:1\n", Root::users);
  EXPECT_EQ(r.error_line, 1);
  ASSERT_NE(at(r.root, {u"A"}), nullptr);
  EXPECT_NE(at(r.root, {u"A"})->find_value(u"V"), nullptr);
}

TEST(RegistryFormat, FormatsWhatItParses) {
  Key root;
  // A value on the root itself makes the writer start with a section for the bare root name.
  root.set_value({u"", type::string, sz(u"root default")});
  Key& k = root.child(u"Software").child(u"Orvek");
  k.set_value({u"Log", type::dword, {1, 0, 0, 0}});
  k.set_value({u"Name", type::string, sz(u"a \"b\" \\ c")});
  k.set_value({u"Tab", type::string, sz(u"a\tb")});    // not printable: hex(1)
  k.set_value({u"Odd", type::string, {0x41}});         // not a whole string: hex(1)
  k.set_value({u"Bad", type::string, sz(u"\xD800")});  // lone surrogate: hex(1)
  // Five bytes do not fit the dword: form, so the value is written as hex(4), which keeps both its
  // type and its length.
  k.set_value({u"Big", type::dword, {1, 2, 3, 4, 5}});
  // No text is expected for this long value below; only the round trip checks it, however its list
  // is laid out.
  k.set_value({u"Bin", type::binary, std::vector<std::uint8_t>(30, 0xab)});
  // A key without values or children still needs its own line in the text, or it would be lost
  // when read back.
  root.child(u"Empty");
  const std::string text = format_file(root, Root::current_user);
  EXPECT_EQ(text.substr(0, kHeader.size()), kHeader);
  EXPECT_NE(text.find("[HKEY_CURRENT_USER]\n@=\"root default\"\n"), std::string::npos) << text;
  for (const char* line : {"\"Log\"=dword:00000001\n", "\"Name\"=\"a \\\"b\\\" \\\\ c\"\n",
                           "\"Tab\"=hex(1):61,00,09,00,62,00,00,00\n", "\"Odd\"=hex(1):41\n",
                           "\"Bad\"=hex(1):00,d8,00,00\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
  EXPECT_NE(text.find("\"Big\"=hex(4):01,02,03,04,05\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Empty]\n"), std::string::npos) << text;
  const ParseResult back = parse_file(text, Root::current_user);
  EXPECT_EQ(back.error_line, 0) << back.error;
  // Compares whole trees, so the hex fallbacks above must bring back the exact type and bytes,
  // including the odd single byte and the lone surrogate.
  EXPECT_EQ(back.root, root);
}

TEST(RegistryFormat, SetValueKeepsTheFirstCase) {
  Key k;
  // The result tells whether the key changed: new data counts, another spelling of the name alone
  // does not.
  EXPECT_TRUE(k.set_value({u"TempoBPM", type::dword, {1, 0, 0, 0}}));
  EXPECT_FALSE(k.set_value({u"tempobpm", type::dword, {1, 0, 0, 0}}));  // nothing changed
  EXPECT_TRUE(k.set_value({u"TEMPOBPM", type::dword, {2, 0, 0, 0}}));
  ASSERT_EQ(k.values.size(), 1u);
  EXPECT_EQ(k.values[0].name, u"TempoBPM");
  EXPECT_EQ(k.values[0].data[0], 2);
}

TEST(RegistryFormat, FoldsLettersBeyondAscii) {
  // The pairs lie at different distances: É and é are 0x20 apart, Ā and ā 1, and Ÿ (U+0178) must
  // meet ÿ (U+00FF), so no single offset would do.
  EXPECT_EQ(fold_name(u"ÉCOLE Straße ΑΩ ЖЁ Ÿ Ā"), fold_name(u"école straße αω жё ÿ ā"));
  // Guards against a folding that makes all names equal.
  EXPECT_NE(fold_name(u"a"), fold_name(u"b"));
}

}  // namespace
}  // namespace platform::registry
