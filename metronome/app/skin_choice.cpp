/*
 * Lists the skins and languages on disk, loads one by base name, and builds the sub-menus that
 * offer them. Selecting and menu filling both search afresh and share only the state held in
 * Properties, so the entry checked is the one whose base name matches the loaded path. The menu
 * side runs from a list of paths through menu_items() to ChoiceItem records, which
 * add_choice_menu() turns into menu entries.
 */
#include "metronome/app/skin_choice.h"

#include "foundation/os/finder.h"
#include "skin/device.h"
#include "skin/string_translator.h"

namespace zazaviz {

namespace {

Size current_screen() {
  const platform::Size s = screen_size();
  return Size{s.width, s.height};
}

}  // namespace

std::vector<SkinRecord> list_skins() {
  SkinFinder finder(kSkinsFolder, kSkinTag, current_screen(), kSkinsKey);
  // The move is spelled out because returning a member of a local object would otherwise copy it.
  return std::move(finder.found);
}

std::vector<std::u16string> list_languages() {
  os::FinderCollector collector;
  collector.find(kLanguageFolder, u"*.lng", u"*", false);
  return std::move(collector.results);
}

void select_skin(Properties& properties, const std::u16string& name) {
  const std::u16string current = base_name(properties.skin_path());
  // Returns before any search, so choosing the skin in use does not load it again. With no skin
  // loaded the base name is empty, and even an empty `name` goes on to the first one found.
  if (!current.empty() && current == name) return;
  const std::vector<SkinRecord> skins = list_skins();
  if (skins.empty()) return;
  // Points into `skins`, which therefore has to stay unchanged until the load below.
  const SkinRecord* chosen = &skins.front();
  for (const SkinRecord& skin : skins) {
    if (base_name(skin.path) == name) {
      chosen = &skin;
      break;
    }
  }
  // A copy: loading replaces the language path the reference would point into.
  const std::u16string language = properties.language_path();
  properties.load_skin(chosen->path, language, current_screen());
}

void select_language(Properties& properties, const std::u16string& name) {
  const std::u16string current = base_name(properties.language_path());
  if (!current.empty() && current == name) return;
  const std::vector<std::u16string> languages = list_languages();
  if (languages.empty()) return;
  const std::u16string* chosen = &languages.front();
  for (const std::u16string& path : languages) {
    if (base_name(path) == name) {
      chosen = &path;
      break;
    }
  }
  // `chosen` points into the local list, not into `properties`, so the load cannot pull the path
  // away from under itself.
  properties.load_language(*chosen);
}

namespace {

// `text_of` gives an entry's menu text from its path and base name.
template <typename Paths, typename PathOf, typename TextOf>
std::vector<ChoiceItem> menu_items(const Paths& paths, PathOf path_of, TextOf text_of,
                                   const std::u16string& prefix, const std::u16string& current) {
  std::vector<ChoiceItem> items;
  // A single file is no choice; the empty result later makes add_choice_menu() leave out the whole
  // sub-menu.
  if (paths.size() < 2) return items;
  for (const auto& entry : paths) {
    const std::u16string& path = path_of(entry);
    const std::u16string base = base_name(path);
    // The command carries the base name, so a skin called Dark becomes Skin_Dark. Files that share
    // a base name get the same command and the same check mark, and selecting takes the first of
    // them.
    items.push_back(ChoiceItem{prefix + base, text_of(path, base), base == current});
  }
  return items;
}

std::u16string base_text(const std::u16string&, const std::u16string& base) {
  return base;
}

// A language names itself ("LanguageName" in its file); the file's base name where it does not.
std::u16string language_name(const std::u16string& path, const std::u16string& base) {
  bool opened = false;
  // Loads the language file for its name alone, so filling the language menu reads each listed
  // file once.
  return StringTranslator::load(path, &opened).translate(u"LanguageName", base);
}

}  // namespace

std::vector<ChoiceItem> skin_menu_items(const Properties& properties) {
  // The list is a temporary that lives until this statement ends; the items hold their own
  // strings, so nothing refers to it afterwards.
  return menu_items(
      list_skins(), [](const SkinRecord& r) -> const std::u16string& { return r.path; }, base_text,
      u"Skin_", base_name(properties.skin_path()));
}

std::vector<ChoiceItem> language_menu_items(const Properties& properties) {
  return menu_items(
      list_languages(), [](const std::u16string& p) -> const std::u16string& { return p; },
      language_name, u"Language_", base_name(properties.language_path()));
}

namespace {

void add_choice_menu(const Properties& properties, MenuEntry& entry, const std::u16string& name,
                     const std::u16string& text, const std::vector<ChoiceItem>& items) {
  if (items.empty()) return;
  MenuEntry menu;
  menu.name = name;
  // Only the sub-menu's title is translated here; the children's texts are shown as the items
  // carry them.
  menu.text = properties.translate(text);
  for (const ChoiceItem& item : items) {
    MenuEntry child;
    child.name = item.name;
    child.text = item.text;
    child.checked = item.checked;
    menu.children.add(child);
  }
  entry.children.add(menu);
}

}  // namespace

void add_skin_menu(const Properties& properties, MenuEntry& entry) {
  add_choice_menu(properties, entry, u"MenuSkin", u"Skin", skin_menu_items(properties));
}

void add_language_menu(const Properties& properties, MenuEntry& entry) {
  add_choice_menu(properties, entry, u"MenuLanguage", u"Language", language_menu_items(properties));
}

}  // namespace zazaviz
