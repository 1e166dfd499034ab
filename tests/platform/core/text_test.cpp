/*
 * Table-driven checks of the conversions between UTF-8 and UTF-16, of the little-endian byte form
 * and of decimal formatting. The two directions treat bad input differently: a byte that is not
 * part of valid UTF-8 becomes the code unit of the same value, while an unpaired surrogate becomes
 * U+FFFD.
 */
#include "platform/core/text.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

struct Case {
  const char* what;
  std::string utf8;
  std::u16string utf16;
};

TEST(Text, Utf8ToUtf16) {
  // The zero-byte row gives explicit lengths because a string built from the bare literal would
  // stop at the zero.
  const Case cases[] = {
      {"ascii", "ab", u"ab"},
      {"two bytes", "caf\xC3\xA9", u"caf\u00e9"},
      {"three bytes", "\xE2\x82\xAC", u"\u20ac"},
      {"four bytes", "\xF0\x9F\x8E\xB5", u"\U0001F3B5"},
      {"Latin-1 byte", "caf\xE9", u"caf\u00e9"},
      {"cut sequence", "\xE2\x82", u"\u00e2\u0082"},
      {"overlong", "\xC0\xAF", u"\u00c0\u00af"},
      {"encoded surrogate", "\xED\xA0\x80", u"\u00ed\u00a0\u0080"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", u"\u00f4\u0090\u0080\u0080"},
      {"zero byte", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (const Case& c : cases) EXPECT_EQ(utf8_to_utf16(c.utf8), c.utf16) << c.what;
}

TEST(Text, Utf16ToUtf8) {
  const Case cases[] = {
      {"ascii", "ab", u"ab"},
      {"two bytes", "\xC3\xA9", u"\u00e9"},
      {"pair", "\xF0\x9F\x8E\xB5", u"\U0001F3B5"},
      {"lone high surrogate", "\xEF\xBF\xBDx", u"\xD800x"},
      {"lone low surrogate", "\xEF\xBF\xBD", u"\xDC00"},
  };
  for (const Case& c : cases) EXPECT_EQ(utf16_to_utf8(c.utf16), c.utf8) << c.what;
}

TEST(Text, Utf16leBytes) {
  EXPECT_TRUE(utf16le_bytes(u"").empty());
  EXPECT_EQ(utf16le_bytes(u"a\u20ac"), (std::vector<std::uint8_t>{0x61, 0x00, 0xAC, 0x20}));
}

TEST(Text, Decimal) {
  EXPECT_EQ(decimal(0), u"0");
  EXPECT_EQ(decimal(240), u"240");
  EXPECT_EQ(decimal(-17), u"-17");
  // Written as a subtraction because 9223372036854775808 does not fit in a signed 64-bit literal.
  EXPECT_EQ(decimal(-9223372036854775807LL - 1), u"-9223372036854775808");
}

}  // namespace
}  // namespace platform
