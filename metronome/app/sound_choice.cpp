/*
 * Fills the main menu's sound and subdivision sub-menus and words the reason why a sound set is
 * refused. The sound menu is made in two passes over the same sets, usable ones first, so the
 * refused ones gather at the end with their reasons. The subdivision menu has a fixed set of four
 * entries. In both, the command is a prefix plus the value it selects.
 */
#include "metronome/app/sound_choice.h"

#include "metronome/engine/texts.h"

namespace zazaviz {
namespace {

std::u16string_view problem_key(metronome::SoundProblem problem) {
  using metronome::SoundProblem;
  switch (problem) {
    case SoundProblem::kNone:
      break;
    case SoundProblem::kMissing:
      return texts::kSoundFileMissing;
    case SoundProblem::kUnreadable:
      return texts::kSoundFileUnreadable;
    case SoundProblem::kNotWav:
      return texts::kSoundFileNotWav;
    case SoundProblem::kNotPcm:
      return texts::kSoundFileNotPcm;
    case SoundProblem::kExtensible:
      return texts::kSoundFileExtensible;
    case SoundProblem::kFormat:
      return texts::kSoundFileFormat;
    case SoundProblem::kEmpty:
      return texts::kSoundFileEmpty;
    case SoundProblem::kTruncated:
      return texts::kSoundFileTruncated;
    case SoundProblem::kNameTaken:
      return texts::kSoundNameTaken;
  }
  // An empty key means there is nothing to report, and sound_problem_text() then returns an empty
  // text without translating.
  return {};
}

MenuEntry item(const std::u16string& name, const std::u16string& text, bool checked) {
  MenuEntry e;
  e.name = name;
  e.text = text;
  e.checked = checked;
  return e;
}

}  // namespace

std::u16string sound_problem_text(const Properties& properties, const metronome::SoundSet& set) {
  const std::u16string_view key = problem_key(set.problem);
  if (key.empty()) return {};
  std::u16string text = properties.translate(std::u16string(key));
  // Only the first "%1" is replaced, so a file name containing "%1" is not expanded again; a
  // translation without the mark is shown as it is.
  const std::size_t at = text.find(u"%1");
  if (at != std::u16string::npos) text.replace(at, 2, set.problem_file);
  return text;
}

void add_sound_menu(const Properties& properties, MenuEntry& entry,
                    const std::vector<metronome::SoundSet>& sets, const std::u16string& current) {
  // Counts refused sets too: one usable set and one refused still make a menu, so the reason can
  // be seen.
  if (sets.size() < 2) return;
  MenuEntry menu;
  menu.name = u"MenuSound";
  menu.text = properties.translate(std::u16string(texts::kSound));
  for (const metronome::SoundSet& set : sets)
    if (set.usable())
      menu.children.add(item(kSoundCommand + set.name, set.name, set.name == current));
  for (const metronome::SoundSet& set : sets) {
    if (set.usable()) continue;
    // True only for the first refused set, when the last child is still a usable one. After that
    // the last child is disabled, and with no usable set at all there is no separator.
    if (!menu.children.empty() && menu.children.last().enabled)
      menu.children.last().separator_after = true;
    MenuEntry refused = item(kSoundCommand + set.name,
                             set.name + u": " + sound_problem_text(properties, set), false);
    refused.enabled = false;
    menu.children.add(refused);
  }
  entry.children.add(menu);
}

void add_subdivision_menu(const Properties& properties, MenuEntry& entry, std::int32_t current) {
  MenuEntry menu;
  menu.name = u"MenuSubdivision";
  menu.text = properties.translate(std::u16string(texts::kSubdivision));
  // The order has to follow the subdivision numbers: n = 3 takes keys[2] and the command
  // Subdivision_3.
  const std::u16string_view keys[] = {texts::kSubdivisionOff, texts::kSubdivision2,
                                      texts::kSubdivision3, texts::kSubdivision4};
  // The digit is made by adding n to '0', which holds for single digits only. A `current` outside
  // 1..4 leaves all four unchecked.
  for (std::int32_t n = 1; n <= 4; ++n)
    menu.children.add(item(kSubdivisionCommand + std::u16string(1, static_cast<char16_t>(u'0' + n)),
                           properties.translate(std::u16string(keys[n - 1])), n == current));
  entry.children.add(menu);
}

}  // namespace zazaviz
