#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "metronome/engine/texts.h"
#include "skin/string_translator.h"
#include "tests/assets/shipped_assets.h"

namespace {

std::string str(const std::u16string& s) {
  return skintool::to_utf8(s);
}

// The texts the shipped skins show, which the program looks up as keys.
std::set<std::u16string> skin_texts() {
  std::set<std::u16string> keys;
  for (const shipped::Skin& skin : shipped::skins())
    for (const auto& form : shipped::source(skin).forms)
      for (const auto& control : form.controls)
        for (const char16_t* p : {u"Text", u"CheckedText"}) {
          const auto& strings = control.properties.strings;
          if (strings.count(p) && !strings.at(p).empty()) keys.insert(strings.at(p));
        }
  return keys;
}

std::vector<std::string> language_files() {
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(shipped::kAppDir))
    if (e.path().extension() == ".lng") files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

TEST(Languages, TheShippedOnesAreNextToTheProgram) {
  std::set<std::string> names;
  for (const std::string& f : language_files())
    names.insert(std::filesystem::path(f).stem().string());
  for (const std::string& l : shipped::languages()) EXPECT_TRUE(names.count(l)) << l;
}

// A key is one run of non-blank characters: a skin text with a blank in it could never be
// translated.
TEST(Languages, SkinTextsAreKeys) {
  const std::set<std::u16string> keys = skin_texts();
  EXPECT_TRUE(keys.count(u"Play") && keys.count(u"Stop") && keys.count(u"OK"));
  for (const std::u16string& k : keys)
    EXPECT_EQ(k.find_first_of(u" \t\r\n"), std::u16string::npos) << str(k);
}

TEST(Languages, EveryFileHasEveryKeyTheSkinsAndTheProgramAskFor) {
  std::set<std::u16string> keys = skin_texts();
  keys.insert(texts::kProgramKeys.begin(), texts::kProgramKeys.end());
  for (const std::string& path : language_files()) {
    SCOPED_TRACE(path);
    bool opened = false;
    const zazaviz::StringTranslator t =
        zazaviz::StringTranslator::load(skintool::from_utf8(path), &opened);
    ASSERT_TRUE(opened);
    for (const std::u16string& key : keys) {
      const std::u16string* value = t.find(key);
      EXPECT_TRUE(value && !value->empty()) << str(key);
    }
  }
}

// One file is UTF-16 with its byte order mark; the others are UTF-8 without one (the reader
// would take a UTF-8 mark for part of the first key).
TEST(Languages, EncodingsAreOnesTheReaderTakes) {
  int utf16 = 0;
  for (const std::string& path : language_files()) {
    SCOPED_TRACE(path);
    const std::vector<std::uint8_t> b = shipped::read_bytes(path);
    ASSERT_GE(b.size(), 3u);
    if (b[0] == 0xFF && b[1] == 0xFE) {
      ++utf16;
      EXPECT_EQ(b.size() % 2, 0u);
    } else {
      EXPECT_FALSE(b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF);
      const std::u16string text = zazaviz::StringTranslator::decode(b);
      EXPECT_EQ(text.find(u'\uFFFD'), std::u16string::npos);
    }
  }
  EXPECT_EQ(utf16, 1);
}

TEST(Languages, ARussianTextReadsTheSameFromUtf16) {
  bool opened = false;
  const zazaviz::StringTranslator t = zazaviz::StringTranslator::load(
      skintool::from_utf8(shipped::kAppDir + "/Russian.lng"), &opened);
  ASSERT_TRUE(opened);
  ASSERT_TRUE(t.find(u"Stop"));
  EXPECT_EQ(*t.find(u"Stop"), u"Стоп");
}

// The about dialog's distributor and its logos, where the dialog looks for them.
TEST(AboutFiles, PortalAndLogos) {
  bool opened = false;
  const zazaviz::StringTranslator portal = zazaviz::StringTranslator::load(
      skintool::from_utf8(shipped::kAppDir + "/portal.txt"), &opened);
  ASSERT_TRUE(opened);
  ASSERT_TRUE(portal.find(u"Portal"));
  EXPECT_EQ(*portal.find(u"Portal"), u"Orvek");
  for (const char* logo : {"Orvek_LOGO_S", "Orvek_LOGO_M"})
    for (const char* file : {".bmp", "_8.bmp"})
      EXPECT_TRUE(std::filesystem::exists(shipped::kAppDir + "/" + logo + file)) << logo << file;
}

}  // namespace
