/*
 * Checks the dword and string helpers and the listing of subkeys on a registry kept in files, one
 * for each root. Tests mostly write through the helpers themselves; put goes to the platform layer
 * for types and byte layouts that the helpers do not write. A key is one text, the root's name
 * followed by subkeys separated by backslashes. The sandbox gives each test its own registry
 * folder, so tests start with no keys.
 */
#include "foundation/os/registry.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/storage/registry.h"
#include "tests/support/temp_dir.h"

namespace os {
namespace {

namespace reg = platform::registry;

const std::u16string kKey = u"HKEY_CURRENT_USER\\Software\\Orvek\\Metronome";

class RegistryTest : public ::testing::Test {
 protected:
  // Stores a raw value, as another program could.
  void put(const std::u16string& subkey, const std::u16string& name, std::uint32_t type,
           std::vector<std::uint8_t> data) {
    reg::KeyHandle k;
    // The root is a separate argument, so subkey comes without its name. The key need not exist:
    // the first put in ReadStringRules meets an empty registry.
    ASSERT_TRUE(reg::open_key(reg::Root::current_user, subkey, true, k));
    ASSERT_TRUE(k.set(name, type, std::move(data)));
  }
  test_support::Sandbox sandbox;
};

TEST_F(RegistryTest, ReadDwordOnAMissingValueKeepsTheDefaultAndCreatesTheKey) {
  EXPECT_TRUE(subkey_names(u"HKEY_CURRENT_USER\\Software\\Orvek").empty());
  std::uint32_t v = 120;
  // True here does not mean that a value was found. The caller's variable has to hold the default
  // beforehand, since it is left alone when there is none.
  EXPECT_TRUE(read_dword(kKey, u"TempoBPM", v));
  EXPECT_EQ(v, 120u);
  EXPECT_EQ(subkey_names(u"HKEY_CURRENT_USER\\Software\\Orvek"),
            std::vector<std::u16string>{u"Metronome"});
}

TEST_F(RegistryTest, DwordsRoundTrip) {
  EXPECT_TRUE(write_dword(kKey, u"TempoBPM", 60));
  EXPECT_TRUE(write_dword(kKey, u"Volume", 0xFFFFFFFFu));
  std::uint32_t v = 0;
  EXPECT_TRUE(read_dword(kKey, u"TempoBPM", v));
  EXPECT_EQ(v, 60u);
  EXPECT_TRUE(read_dword(kKey, u"Volume", v));
  EXPECT_EQ(v, 0xFFFFFFFFu);
}

TEST_F(RegistryTest, ReadDwordIgnoresOtherTypes) {
  EXPECT_TRUE(write_string(kKey, u"Skin", u"12"));
  // The type is right, but two bytes are not a whole dword, so the value is ignored like one of
  // another type.
  put(u"Software\\Orvek\\Metronome", u"Short", reg::type::dword, {1, 2});
  std::uint32_t v = 7;
  EXPECT_TRUE(read_dword(kKey, u"Skin", v));
  EXPECT_TRUE(read_dword(kKey, u"Short", v));
  EXPECT_EQ(v, 7u);
}

TEST_F(RegistryTest, NamesMatchInAnyCaseAndKeepTheirFirstCase) {
  EXPECT_TRUE(write_dword(kKey, u"TempoBPM", 60));
  // This reaches the same value as the line above and replaces 60 by 90.
  EXPECT_TRUE(write_dword(u"HKEY_CURRENT_USER\\SOFTWARE\\orvek\\METRONOME", u"tempobpm", 90));
  std::uint32_t v = 0;
  EXPECT_TRUE(read_dword(kKey, u"TEMPOBPM", v));
  EXPECT_EQ(v, 90u);
  EXPECT_EQ(subkey_names(u"HKEY_CURRENT_USER\\Software"), std::vector<std::u16string>{u"Orvek"});
  const std::string file =
      test_support::read_file(sandbox.registry_dir() + "/HKEY_CURRENT_USER.reg");
  // 0000005a is 90 in hexadecimal. The key and the value name keep the spelling of the first
  // write.
  EXPECT_NE(
      file.find("[HKEY_CURRENT_USER\\Software\\Orvek\\Metronome]\n\"TempoBPM\"=dword:0000005a\n"),
      std::string::npos)
      << file;
}

// read_string's rules, by the stored value's type and bytes.
struct StringCase {
  const char* what;
  std::uint32_t type;
  std::vector<std::uint8_t> data;
  bool result;
  std::u16string text;  // what the caller's "unchanged" text becomes
};

TEST_F(RegistryTest, ReadStringRules) {
  // Text is read as pairs of bytes up to a zero pair or the end of the data. The cases with less
  // than one pair give an empty text and success whatever their type. Longer data of another type
  // fails and leaves the caller's text as it was.
  const StringCase cases[] = {
      {"string", reg::type::string, {'a', 0, 'b', 0, 0, 0}, true, u"ab"},
      {"empty string", reg::type::string, {0, 0}, true, u""},
      {"stops at the terminator", reg::type::string, {'a', 0, 0, 0, 'b', 0, 0, 0}, true, u"a"},
      {"no terminator", reg::type::string, {'a', 0, 'b', 0}, true, u"ab"},
      {"one byte of any type", reg::type::dword, {7}, true, u""},
      {"no bytes of any type", 3, {}, true, u""},
      {"dword", reg::type::dword, {1, 0, 0, 0}, false, u"unchanged"},
      {"binary", reg::type::binary, {'a', 0, 0, 0}, false, u"unchanged"},
  };
  for (const StringCase& c : cases) {
    // Each pass replaces the same value, its type included.
    put(u"Software\\Orvek\\Metronome", u"V", c.type, c.data);
    std::u16string text = u"unchanged";
    EXPECT_EQ(read_string(kKey, u"V", text), c.result) << c.what;
    EXPECT_EQ(text, c.text) << c.what;
  }
  std::u16string text = u"unchanged";
  // Unlike read_dword, a missing value is a failure here.
  EXPECT_FALSE(read_string(kKey, u"Missing", text));
  EXPECT_EQ(text, u"unchanged");
}

TEST_F(RegistryTest, StringsRoundTripWithTheirTerminator) {
  // Quotes and backslashes must survive the text file, and the last character takes two UTF-16
  // units.
  const std::u16string text = u"Caf\u00e9 \"x\" \\ \U0001F3B5";
  EXPECT_TRUE(write_string(kKey, u"Skin", text));
  std::u16string back;
  EXPECT_TRUE(read_string(kKey, u"Skin", back));
  EXPECT_EQ(back, text);
  reg::KeyHandle k;
  ASSERT_TRUE(reg::open_key(reg::Root::current_user, u"Software\\Orvek\\Metronome", false, k));
  // One unit more than the text is stored, for the terminator, at two bytes a unit.
  EXPECT_EQ(k.query(u"Skin")->data.size(), (text.size() + 1) * 2);
}

TEST_F(RegistryTest, UnknownRootsFail) {
  // Root names must match exactly: small letters or one letter too many fail, although the subkeys
  // after them match in any case.
  for (const std::u16string key :
       {u"HKEY_CURRENT_CONFIG\\Software", u"HKEY_NOWHERE\\Software", u"Software\\Orvek",
        u"HKEY_CURRENT_USERS\\x", u"hkey_current_user\\x", u""}) {
    std::uint32_t v = 5;
    std::u16string s = u"s";
    EXPECT_FALSE(read_dword(key, u"V", v));
    EXPECT_FALSE(read_string(key, u"V", s));
    EXPECT_FALSE(write_dword(key, u"V", 1));
    EXPECT_TRUE(subkey_names(key).empty());
    EXPECT_EQ(v, 5u);
  }
}

TEST_F(RegistryTest, EachRootHasItsOwnFile) {
  // An empty value name is accepted.
  EXPECT_TRUE(write_dword(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvek\\Metronome\\skins\\a", u"", 1));
  EXPECT_TRUE(write_dword(u"HKEY_CLASSES_ROOT\\x", u"v", 1));
  EXPECT_TRUE(write_dword(u"HKEY_USERS\\x", u"v", 1));
  for (const char* f : {"HKEY_LOCAL_MACHINE.reg", "HKEY_CLASSES_ROOT.reg", "HKEY_USERS.reg"})
    EXPECT_TRUE(test_support::exists(sandbox.registry_dir() + "/" + f)) << f;
  EXPECT_FALSE(test_support::exists(sandbox.registry_dir() + "/HKEY_CURRENT_USER.reg"));
}

TEST_F(RegistryTest, SubkeyNamesInOrderAndALongNameEndsTheList) {
  const std::u16string skins = u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvek\\Metronome\\skins";
  std::uint32_t v = 0;
  // Reading is enough to create each key, even though it finds no value.
  for (const std::u16string name : {u"b", u"A", u"c"})
    EXPECT_TRUE(read_dword(skins + u"\\" + name, u"x", v));
  EXPECT_EQ(subkey_names(skins), (std::vector<std::u16string>{u"A", u"b", u"c"}));

  // 2 + 252 = 254 characters, and 2 + 253 = 255 on the next line.
  EXPECT_TRUE(read_dword(skins + u"\\bb" + std::u16string(252, u'x'), u"x", v));  // 254: listed
  EXPECT_TRUE(read_dword(skins + u"\\bc" + std::u16string(253, u'x'), u"x", v));  // 255: ends it
  const auto names = subkey_names(skins);
  // The order is A, b, bb..., bc..., c. The list ends at bc..., so c is lost as well and three
  // names remain.
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[2].size(), 254u);
  EXPECT_TRUE(subkey_names(skins + u"\\missing").empty());
  EXPECT_TRUE(subkey_names(skins + u"\\missing").empty());  // not created by listing
}

}  // namespace
}  // namespace os
