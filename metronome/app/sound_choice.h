// The main menu's "Sound" and "Subdivision" sub-menus. Sets come from metronome/engine/sound_sets.h
// (made afresh at every fill, so a folder dropped in shows up the next time the menu opens).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "menus/menu_entry.h"
#include "metronome/engine/sound_sets.h"
#include "skin/properties.h"

namespace zazaviz {

// Command names: "Sound_" and the set's name; "Subdivision_" and 1..4.
inline constexpr char16_t kSoundCommand[] = u"Sound_";
inline constexpr char16_t kSubdivisionCommand[] = u"Subdivision_";

// The translated reason a set is not offered, "%1" replaced by the file's name.
std::u16string sound_problem_text(const Properties& properties, const metronome::SoundSet& set);

// Appends "MenuSound" (text: the translation of "Sound"): one child per set, the one named
// `current` checked, then after a separator the sets not offered, disabled, as "NAME: reason".
// Nothing is appended when the default is the only set.
void add_sound_menu(const Properties& properties, MenuEntry& entry,
                    const std::vector<metronome::SoundSet>& sets, const std::u16string& current);
// Appends "MenuSubdivision" (of "Subdivision"): off, 2, 3 and 4 per beat, `current` checked.
void add_subdivision_menu(const Properties& properties, MenuEntry& entry, std::int32_t current);

}  // namespace zazaviz
