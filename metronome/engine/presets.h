// Presets: nine numbered slots that each hold a tempo, a measure pattern, a volume, a sound set,
// a subdivision and the practice settings.
//
// Under "HKEY_CURRENT_USER\Software\Orvek\Metronome\Presets" slot N (1..9) is the string value
// "N", a list of named fields: "tempo=132;pattern=3;volume=0.750000;sound=Wood;subdivision=2".
// Fields are found by name, in any order; a name this version does not know is skipped, and a
// known field that is missing takes its default, so a field added later is one more name, and a
// slot written before it loads with that field's default. A tempo, a pattern, a subdivision and
// the practice settings out of range are limited as the stored settings are (settings.h,
// limit_practice); in the sound set's name "%" and ";" are written "%25" and "%3B". A slot whose
// text cannot be read (no tempo, a field without "=", a number that is no number) counts as empty;
// the reason goes to the log.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "metronome/engine/practice.h"
#include "metronome/engine/settings.h"

namespace metronome::presets {

inline constexpr std::u16string_view key =
    u"HKEY_CURRENT_USER\\Software\\Orvek\\Metronome\\Presets";
inline constexpr int slot_count = 9;

struct Preset {
  std::int32_t tempo = settings::default_tempo;
  std::int32_t pattern = settings::default_pattern;
  double volume = settings::default_volume;
  std::u16string sound;  // empty: the default set
  std::int32_t subdivision = 1;
  PracticeSettings practice;  // stored under the names of its fields ("trainer_start=100")

  bool operator==(const Preset&) const = default;
};

// The stored text of a preset, its values limited first.
std::u16string preset_text(const Preset& preset);

// The preset a stored text holds, limited; nullopt with `reason` set when the text is damaged.
std::optional<Preset> preset_from_text(std::u16string_view text, std::u16string& reason);

// A slot as read: empty when missing or damaged.
struct Slot {
  std::optional<Preset> preset;
  std::u16string reason;  // why a stored slot was taken as empty; empty otherwise
};

// Reads slot `number` (1..9); a damaged one is logged with its reason and read as empty.
Slot read_slot(int number);
// Reads all nine, slot 1 first.
std::array<Slot, slot_count> read_slots();
// Stores `preset` in slot `number` (1..9); other numbers are ignored.
void save_slot(int number, const Preset& preset);

// What a slot's menu entry shows: "3: 132 4/4 Wood" (without a sound set "3: 132 4/4"), or
// "3: " + `empty_text` for an empty slot.
std::u16string slot_label(int number, const std::optional<Preset>& preset,
                          std::u16string_view empty_text);

}  // namespace metronome::presets
