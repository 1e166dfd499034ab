#include "skin/string_translator.h"

#include <gtest/gtest.h>

#include "tests/skin/skin_fixture.h"

namespace zazaviz {
namespace {

TEST(StringTranslator, LanguageLines) {
  struct Case {
    const char16_t* text;
    const char16_t* key;
    const char16_t* value;  // null: no such key
  };
  const Case cases[] = {
      {u"Play= Spiel", u"Play", u" Spiel"},   // "=": the value starts right after it
      {u"Play  Spiel", u"Play", u"Spiel"},    // white space after the key is skipped
      {u"//Play Spiel", u"//Play", nullptr},  // a comment
      {u"// Play Spiel", u"Play", nullptr},
      {u"Play Spiel  \r\nStop", u"Play", u"Spiel  "},      // trailing spaces belong to the value
      {u"Play\r\nSpiel\r\nStop Halt", u"Play", u"Spiel"},  // a value from the next line
      {u"Play\r\nSpiel\r\nStop Halt", u"Stop", u"Halt"},
      {u"  Play\tSpiel\n", u"Play", u"Spiel"},
      {u"Play=\nStop Halt", u"Play", u""},  // "=" then the line ends: empty
      {u"a b\na c", u"a", u"c"},            // a later key replaces
      {u"= x", u"", nullptr},               // an empty key is not stored
      {u"Play", u"Play", u""},
  };
  for (const Case& c : cases) {
    StringTranslator t;
    t.parse(c.text);
    const std::u16string* v = t.find(c.key);
    if (!c.value) {
      EXPECT_EQ(v, nullptr);
    } else {
      ASSERT_NE(v, nullptr);
      EXPECT_EQ(*v, c.value);
    }
  }
}

TEST(StringTranslator, Utf16AndNarrowFilesAgree) {
  skintest::TempDir dir;
  const std::u16string text =
      u"// Deutsch\r\nPlay Spiel\r\nStop= Halt\r\nTempo Gr\u00FC\u00DFe\r\n";
  std::vector<std::uint8_t> utf16{0xFF, 0xFE};
  for (char16_t c : text) {
    utf16.push_back(c & 0xFF);
    utf16.push_back(c >> 8);
  }
  const std::string utf8 =
      "// Deutsch\r\nPlay Spiel\r\nStop= Halt\r\nTempo Gr\xC3\xBC\xC3\x9F"
      "e\r\n";
  const std::string latin1 =
      "// Deutsch\r\nPlay Spiel\r\nStop= Halt\r\nTempo Gr\xFC\xDF"
      "e\r\n";
  skintest::write_file(dir.path / "a.lng", utf16);
  skintest::write_file(dir.path / "b.lng", {utf8.begin(), utf8.end()});
  skintest::write_file(dir.path / "c.lng", {latin1.begin(), latin1.end()});
  for (const char* name : {"a.lng", "b.lng", "c.lng"}) {
    bool opened = false;
    const StringTranslator t = StringTranslator::load(dir.file(name), &opened);
    ASSERT_TRUE(opened) << name;
    EXPECT_EQ(t.size(), 3u) << name;
    EXPECT_EQ(t.translate(u"Play", u""), u"Spiel") << name;
    EXPECT_EQ(t.translate(u"Stop", u""), u" Halt") << name;
    EXPECT_EQ(t.translate(u"Tempo", u""), u"Gr\u00FC\u00DFe") << name;
    EXPECT_EQ(t.path(), dir.file(name));
  }
  bool opened = true;
  const StringTranslator missing = StringTranslator::load(dir.file("none.lng"), &opened);
  EXPECT_FALSE(opened);
  EXPECT_EQ(missing.size(), 0u);
  EXPECT_EQ(missing.path(), dir.file("none.lng"));
}

TEST(StringTranslator, OddLengthWithBomIsNarrowText) {
  // FF FE and an odd length: not UTF-16, so the bytes are narrow text.
  const std::u16string t = StringTranslator::decode({0xFF, 0xFE, 'a'});
  EXPECT_EQ(t,
            u"\u00FF\u00FE"
            u"a");
}

}  // namespace
}  // namespace zazaviz
