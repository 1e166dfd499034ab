// Which skins and languages are offered, and loading the chosen one into the program's
// `Properties` (which makes every form reload). Skins and languages are identified by the base
// name of their file, compared exactly (case matters). Both lists are made afresh on every
// call, so files added or removed while the program runs show up at once. UI thread only.
#pragma once

#include <string>
#include <vector>

#include "dialogs/skin_finder.h"
#include "menus/menu_entry.h"
#include "skin/properties.h"

namespace zazaviz {

// Where skins are looked for: "%app_path%/skins" with its subfolders, then "%windows%", then
// the folders named by the subkeys of this registry key; and the tag a skin must carry.
inline constexpr char16_t kSkinsFolder[] = u"%app_path%/skins";
inline constexpr char16_t kSkinTag[] = u"Viruvuror_1.0";
inline constexpr char16_t kSkinsKey[] = u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvek\\Metronome\\skins";
// Languages: the "*.lng" files directly in the program's folder.
inline constexpr char16_t kLanguageFolder[] = u"%app_path%";

// The skins usable on the current screen, in the finder's order.
std::vector<SkinRecord> list_skins();
// The paths of the language files, in the order the search reports them.
std::vector<std::u16string> list_languages();

// Makes the skin (language) with base name `name` the one in use; a name that matches nothing
// (or an empty one) takes the first found; nothing happens for the current one or when none is
// found.
void select_skin(Properties& properties, const std::u16string& name);
void select_language(Properties& properties, const std::u16string& name);

// One entry of the skin or language sub-menu: the command name ("Skin_" or "Language_" and the
// base name), the text shown (the base name), and whether it is the one in use.
struct ChoiceItem {
  std::u16string name;
  std::u16string text;
  bool checked = false;
};
// The sub-menu's entries; empty when there is no choice (one file or none).
std::vector<ChoiceItem> skin_menu_items(const Properties& properties);
std::vector<ChoiceItem> language_menu_items(const Properties& properties);

// Steps of the main form's menu filling: append to `entry` the sub-menu "MenuSkin" (text: the
// translation of "Skin") or "MenuLanguage" (of "Language") with one child per item above, the
// one in use checked. Nothing is appended when there is no choice.
void add_skin_menu(const Properties& properties, MenuEntry& entry);
void add_language_menu(const Properties& properties, MenuEntry& entry);

}  // namespace zazaviz
