/*
 * Checks how a stored name is turned into a skin or language file, when that causes a reload, and
 * when the files found are offered as a menu. A test first writes files into the folders that
 * SkinPlaces provides, then selects by name. The selection ends up as a path in Properties, and
 * the menu functions compare the files they find with that path to set the check mark. The fixture
 * registers a counting reload target, so a test can tell a real change of skin from a repeated
 * one. Files must be written before the call that should see them.
 */
#include "metronome/app/skin_choice.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/skin_places.h"

namespace zazaviz {
namespace {

using test_support::SkinPlaces;
using test_support::u16;

struct ReloadCounter : ReloadTarget {
  void reload() override { ++count; }
  int count = 0;
};

class SkinChoice : public ::testing::Test {
 protected:
  // The members are already built when this body runs, so registering references to them is fine.
  // The destructor body likewise unregisters the target before the members are destroyed.
  SkinChoice() { register_reload_target(properties, reloads); }
  ~SkinChoice() override { unregister_reload_target(reloads); }

  std::string skins() const { return places.app() + "/skins/"; }
  // The base name has neither folder nor extension: "Amber.skin" in the skins folder gives
  // "Amber", the form in which names are stored.
  std::u16string skin_base() const { return base_name(properties.skin_path()); }
  std::u16string language_base() const { return base_name(properties.language_path()); }

  SkinPlaces places;
  Properties properties;
  ReloadCounter reloads;
};

TEST_F(SkinChoice, AStoredNameSelectsItsSkinAndAnUnknownOrEmptyNameTheFirst) {
  SkinPlaces::write_skin(skins() + "Amber.skin");
  SkinPlaces::write_skin(skins() + "Blue.skin");
  struct Case {
    std::u16string stored;
    std::u16string expected;
  };
  for (const Case& c : {Case{u"Blue", u"Blue"}, Case{u"Deleted", u"Amber"}, Case{u"", u"Amber"},
                        Case{u"blue", u"Amber"}}) {  // case matters
    // Fresh properties for each case keep the skin chosen by one case from deciding the next.
    // "Deleted", for example, must fall back to Amber, the first skin, and not stay on Blue from
    // the case before.
    Properties fresh;
    select_skin(fresh, c.stored);
    EXPECT_EQ(base_name(fresh.skin_path()), c.expected)
        << std::string(c.stored.begin(), c.stored.end());
  }
}

TEST_F(SkinChoice, TheCurrentSkinIsNotLoadedAgain) {
  SkinPlaces::write_skin(skins() + "Amber.skin");
  SkinPlaces::write_skin(skins() + "Blue.skin");
  select_skin(properties, u"Blue");
  EXPECT_EQ(reloads.count, 1);
  select_skin(properties, u"Blue");
  EXPECT_EQ(reloads.count, 1);
  // The count goes 1, 1, 2: choosing Blue loads it, choosing Blue again does nothing, and changing
  // to Amber loads once more.
  select_skin(properties, u"Amber");
  EXPECT_EQ(reloads.count, 2);
  EXPECT_EQ(skin_base(), u"Amber");
}

// No skin file is written here, so there is not even a first skin to fall back on. The path keeps
// its earlier value, which is empty, and no reload is sent.
TEST_F(SkinChoice, NoSkinFoundLeavesTheSkinInUse) {
  select_skin(properties, u"Blue");
  EXPECT_EQ(reloads.count, 0);
  EXPECT_TRUE(properties.skin_path().empty());
}

TEST_F(SkinChoice, LanguagesComeFromTheProgramFolderOnly) {
  SkinPlaces::write_language(places.app() + "/English.lng");
  // This file lies one folder too deep and must not be counted, or the list would have two entries
  // and a menu would appear.
  SkinPlaces::write_language(places.app() + "/skins/Hidden.lng");
  EXPECT_EQ(list_languages().size(), 1u);
  // With one language file the stored name is ignored unless it names it.
  select_language(properties, u"German");
  EXPECT_EQ(language_base(), u"English");
  EXPECT_TRUE(language_menu_items(properties).empty());
}

TEST_F(SkinChoice, ALanguageAddedWhileRunningAppearsInTheNextMenu) {
  SkinPlaces::write_language(places.app() + "/English.lng");
  select_language(properties, u"English");
  EXPECT_TRUE(language_menu_items(properties).empty());
  // Only a file is added between the two menu calls, with no selection or reload, so the second
  // call has to look at the folder again.
  SkinPlaces::write_language(places.app() + "/German.lng");
  const std::vector<ChoiceItem> items = language_menu_items(properties);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].name, u"Language_English");
  EXPECT_EQ(items[0].text, u"English");
  EXPECT_TRUE(items[0].checked);
  EXPECT_EQ(items[1].name, u"Language_German");
  EXPECT_FALSE(items[1].checked);
  select_language(properties, u"German");
  EXPECT_EQ(language_base(), u"German");
}

// Each language is named in itself where its file says how; the file's base name otherwise.
TEST_F(SkinChoice, TheLanguageMenuNamesEachLanguageInItself) {
  SkinPlaces::write_language(places.app() + "/English.lng");
  SkinPlaces::write_language(places.app() + "/German.lng", "LanguageName Deutsch\n");
  // The name is written to the file as UTF-8 bytes and expected below as UTF-16, so this also
  // covers the conversion.
  SkinPlaces::write_language(places.app() + "/Russian.lng",
                             "LanguageName \xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8"
                             "\xD0\xB9\n");
  select_language(properties, u"English");
  const std::vector<ChoiceItem> items = language_menu_items(properties);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].text, u"English");
  EXPECT_EQ(items[1].text, u"Deutsch");
  // Only the text is taken from the file. The entry's name stays built from the base name, so it
  // does not change with the wording of LanguageName.
  EXPECT_EQ(items[1].name, u"Language_German");
  EXPECT_EQ(items[2].text, u"\u0420\u0443\u0441\u0441\u043a\u0438\u0439");
}

TEST_F(SkinChoice, TheSkinMenuListsEverySkinWithTheCurrentOneChecked) {
  SkinPlaces::write_skin(skins() + "Amber.skin");
  EXPECT_TRUE(skin_menu_items(properties).empty());  // one skin: no choice
  SkinPlaces::write_skin(skins() + "Blue.skin");
  // Three files are now in the folder but the menu must have two items, because a skin that does
  // not fit the screen is left out.
  SkinPlaces::write_skin(skins() + "Wide.skin", 320, 240);  // does not fit 240x320
  select_skin(properties, u"Blue");
  const std::vector<ChoiceItem> items = skin_menu_items(properties);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].name, u"Skin_Amber");
  EXPECT_FALSE(items[0].checked);
  EXPECT_EQ(items[1].name, u"Skin_Blue");
  EXPECT_TRUE(items[1].checked);
}

TEST_F(SkinChoice, TheMenusAreSubMenusOfTheFilledEntryOnlyWhenThereIsAChoice) {
  SkinPlaces::write_skin(skins() + "Amber.skin");
  // The line maps the key "Skin" to "Look". It has no line for "Language", so the two sub-menu
  // titles below cover both the translated and the untranslated case.
  SkinPlaces::write_language(places.app() + "/English.lng", "Skin Look\n");
  select_skin(properties, u"Amber");
  select_language(properties, u"English");
  MenuEntry entry;
  entry.name = u"Menu";
  add_skin_menu(properties, entry);
  add_language_menu(properties, entry);
  // The same entry is filled again below, so it must still be empty here for the later count of
  // two to hold.
  EXPECT_TRUE(entry.children.empty());  // one of each

  // Nothing is selected after these files are added, so Amber and English remain the checked
  // choices.
  SkinPlaces::write_skin(skins() + "Blue.skin");
  SkinPlaces::write_language(places.app() + "/German.lng");
  add_skin_menu(properties, entry);
  add_language_menu(properties, entry);
  ASSERT_EQ(entry.children.size(), 2u);
  const MenuEntry& skin = entry.children[0];
  EXPECT_EQ(skin.name, u"MenuSkin");
  EXPECT_EQ(skin.text, u"Look");  // translated
  ASSERT_EQ(skin.children.size(), 2u);
  EXPECT_EQ(skin.children[0].name, u"Skin_Amber");
  EXPECT_EQ(skin.children[0].text, u"Amber");
  EXPECT_TRUE(skin.children[0].checked);
  EXPECT_EQ(skin.children[1].name, u"Skin_Blue");
  EXPECT_FALSE(skin.children[1].checked);
  const MenuEntry& language = entry.children[1];
  EXPECT_EQ(language.name, u"MenuLanguage");
  EXPECT_EQ(language.text, u"Language");  // no translation: the key
  ASSERT_EQ(language.children.size(), 2u);
  // The names are compared without regard to order, so the check marks below are tested by name
  // and not by position.
  std::vector<std::u16string> names;
  for (const MenuEntry& child : language.children) names.push_back(child.name);
  EXPECT_THAT(names, ::testing::UnorderedElementsAre(u"Language_English", u"Language_German"));
  for (const MenuEntry& child : language.children)
    EXPECT_EQ(child.checked, child.name == u"Language_English");
}

}  // namespace
}  // namespace zazaviz
