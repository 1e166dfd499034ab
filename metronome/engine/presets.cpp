/*
 * Converts presets to and from a one-line text of named fields and keeps those texts in numbered
 * registry slots. Writing limits the values and escapes the sound name; reading splits at ";"
 * first and unescapes afterwards, then limits again, so text edited by hand ends up in the same
 * ranges. A damaged text travels as a reason string from preset_from_text through read_slot to the
 * log, while the caller sees an empty slot. The field table drives both directions for the
 * practice settings, so a row added there is written and read without further code.
 */
#include "metronome/engine/presets.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>

#include "foundation/os/log.h"
#include "foundation/os/registry.h"
#include "metronome/engine/patterns.h"
#include "metronome/engine/tempo_table.h"

namespace metronome::presets {
namespace {

// These names are part of the stored format: changing one makes slots already saved lose that
// field, or read as damaged in the case of the tempo.
constexpr std::u16string_view kTempo = u"tempo";
constexpr std::u16string_view kPattern = u"pattern";
constexpr std::u16string_view kVolume = u"volume";
constexpr std::u16string_view kSound = u"sound";
constexpr std::u16string_view kSubdivision = u"subdivision";

// The practice settings' fields by their stored names; a switch is 0 or 1.
struct PracticeField {
  std::u16string_view name;
  // In each row one of the two pointers is set and the other is null. That choice decides whether
  // the field is stored as a number or as a 0/1 switch.
  std::int32_t PracticeSettings::*number;
  bool PracticeSettings::*flag;
};
// The row order is the order of writing only; reading goes by name.
constexpr PracticeField kPracticeFields[] = {
    {u"trainer", nullptr, &PracticeSettings::trainer},
    {u"trainer_start", &PracticeSettings::trainer_start, nullptr},
    {u"trainer_target", &PracticeSettings::trainer_target, nullptr},
    {u"trainer_step", &PracticeSettings::trainer_step, nullptr},
    {u"trainer_every", &PracticeSettings::trainer_every, nullptr},
    {u"gap", nullptr, &PracticeSettings::gap},
    {u"gap_play", &PracticeSettings::gap_play, nullptr},
    {u"gap_silent", &PracticeSettings::gap_silent, nullptr},
    {u"count_in", &PracticeSettings::count_in, nullptr},
    {u"start_on_one", nullptr, &PracticeSettings::start_on_one},
};

const PracticeField* practice_field(std::u16string_view name) {
  for (const PracticeField& f : kPracticeFields)
    if (f.name == name) return &f;
  return nullptr;
}

// Works one character at a time, so the "%" of an escape just written is not escaped again:
// "50%;a" becomes "50%25%3Ba".
std::u16string escaped(std::u16string_view name) {
  std::u16string out;
  for (char16_t c : name) {
    if (c == u'%') {
      out += u"%25";
    } else if (c == u';') {
      out += u"%3B";
    } else {
      out += c;
    }
  }
  return out;
}

// Goes left to right and does not look at its own output again, so "%253B" gives "%3B" and not
// ";". A "%" that starts neither escape is kept as it is.
std::u16string unescaped(std::u16string_view text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.substr(i, 3) == u"%25") {
      out += u'%';
      i += 2;
    } else if (text.substr(i, 3) == u"%3B" || text.substr(i, 3) == u"%3b") {
      out += u';';
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::u16string_view trim(std::u16string_view s) {
  while (!s.empty() && (s.front() == u' ' || s.front() == u'\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == u' ' || s.back() == u'\t')) s.remove_suffix(1);
  return s;
}

// Reading opens a key creating it when missing: until a slot is saved the registry stays as it
// was, however often the menu lists the slots.
bool key_exists() {
  // Lists the subkeys of the parent key, because opening the presets key itself to test for it
  // would create it.
  for (const std::u16string& name : os::subkey_names(std::u16string(settings::key)))
    if (name == u"Presets") return true;
  return false;
}

// Makes a single digit, so the number must be 0 to 9; read_slot and save_slot check the range
// before they call it.
std::u16string slot_name(int number) {
  return std::u16string(1, static_cast<char16_t>(u'0' + number));
}

}  // namespace

std::u16string preset_text(const Preset& p) {
  std::u16string text;
  auto number = [](std::int64_t n) {
    const std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
  };
  text += std::u16string(kTempo) + u"=" + number(clamp_tempo(p.tempo));
  text += u";" + std::u16string(kPattern) + u"=" + number(wrap_pattern(p.pattern));
  text += u";" + std::u16string(kVolume) + u"=" + settings::volume_text(p.volume);
  // An empty name is left out, and reading a text without the field gives the empty name back.
  if (!p.sound.empty()) text += u";" + std::u16string(kSound) + u"=" + escaped(p.sound);
  text += u";" + std::u16string(kSubdivision) + u"=" +
          number(settings::limit_subdivision(p.subdivision));
  // A limited copy is written; the caller's preset stays unchanged.
  const PracticeSettings practice = limit_practice(p.practice);
  for (const PracticeField& f : kPracticeFields) {
    text += u";" + std::u16string(f.name) + u"=" +
            number(f.number ? practice.*f.number : (practice.*f.flag ? 1 : 0));
  }
  return text;
}

std::optional<Preset> preset_from_text(std::u16string_view text, std::u16string& reason) {
  Preset p;
  bool has_tempo = false;
  while (!text.empty()) {
    const std::size_t end = text.find(u';');
    const std::u16string_view field = trim(text.substr(0, end));
    text = end == std::u16string_view::npos ? std::u16string_view{} : text.substr(end + 1);
    // Lets a trailing or doubled ";" pass without counting as damage.
    if (field.empty()) continue;
    const std::size_t eq = field.find(u'=');
    if (eq == std::u16string_view::npos) {
      reason = u"a field without \"=\": \"" + std::u16string(field) + u"\"";
      return std::nullopt;
    }
    const std::u16string_view name = trim(field.substr(0, eq));
    const std::u16string_view value = trim(field.substr(eq + 1));
    std::int64_t n = 0;
    // Null for names outside the practice table. The branches below rely on this to tell a
    // practice field from the subdivision, which comes last.
    const PracticeField* practice = practice_field(name);
    if (name == kTempo || name == kPattern || name == kSubdivision || practice) {
      if (!settings::whole_number_from_text(value, n)) {
        reason =
            std::u16string(name) + u" is not a whole number: \"" + std::u16string(value) + u"\"";
        return std::nullopt;
      }
      if (name == kTempo) {
        p.tempo = clamp_tempo(n);
        // Only the tempo is required. When a name occurs twice, the later field wins.
        has_tempo = true;
      } else if (name == kPattern) {
        p.pattern = wrap_pattern(n);
      } else if (practice && practice->number) {
        // Clamped before narrowing to 32 bits: 4294967301 would otherwise wrap to 5 and look like
        // a valid step, while the clamped value is limited to the largest choice.
        p.practice.*practice->number = static_cast<std::int32_t>(std::clamp<std::int64_t>(
            n, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
      } else if (practice) {
        p.practice.*practice->flag = n != 0;
      } else {
        p.subdivision = settings::limit_subdivision(n);
      }
    } else if (name == kVolume) {
      // Unlike the whole-number fields, the volume has no failure path here, so its text cannot
      // make the slot damaged.
      p.volume = settings::volume_from_text(value);
    } else if (name == kSound) {
      p.sound = unescaped(value);
    }
    // Any other name belongs to a later version: skipped.
  }
  if (!has_tempo) {
    reason = u"no tempo";
    return std::nullopt;
  }
  // The numbers were stored only clamped to 32 bits, so they must be limited before the preset
  // leaves this function.
  p.practice = limit_practice(p.practice);
  return p;
}

Slot read_slot(int number) {
  Slot slot;
  // The range test comes first, so a bad number returns an empty slot without touching the
  // registry. A missing key gives no reason either and is not logged.
  if (number < 1 || number > slot_count || !key_exists()) return slot;
  const std::u16string name = slot_name(number);
  std::u16string text;
  if (!os::read_string(std::u16string(key), name, text)) {
    // Missing, or not a string: only the second one is damage. A number is told from a missing
    // value by whether it replaces the default; two defaults catch a number equal to one.
    std::uint32_t a = 0, b = 1;
    os::read_dword(std::u16string(key), name, a);
    os::read_dword(std::u16string(key), name, b);
    if (a == b) slot.reason = u"not a string";
  } else {
    slot.preset = preset_from_text(text, slot.reason);
  }
  // A reason is set only for a stored value that could not be used, so slots never saved stay out
  // of the log.
  if (!slot.reason.empty()) {
    os::get_log() << u"preset " << number << u" is damaged and shown as empty: " << slot.reason
                  << u"\n";
  }
  return slot;
}

std::array<Slot, slot_count> read_slots() {
  std::array<Slot, slot_count> slots;
  // Slot numbers start at 1 and array indexes at 0: slot 1 lands in element 0.
  for (int i = 0; i < slot_count; ++i) slots[static_cast<std::size_t>(i)] = read_slot(i + 1);
  return slots;
}

void save_slot(int number, const Preset& preset) {
  if (number < 1 || number > slot_count) return;
  os::write_string(std::u16string(key), slot_name(number), preset_text(preset));
}

std::u16string slot_label(int number, const std::optional<Preset>& preset,
                          std::u16string_view empty_text) {
  std::u16string label = slot_name(number) + u": ";
  if (!preset) return label + std::u16string(empty_text);
  const std::string tempo = std::to_string(preset->tempo);
  label += std::u16string(tempo.begin(), tempo.end());
  label += u" ";
  // A Preset filled in by other code may hold a pattern outside the table, so the index is wrapped
  // before it is used.
  label += pattern_names[wrap_pattern(preset->pattern)];
  if (!preset->sound.empty()) label += u" " + preset->sound;
  return label;
}

}  // namespace metronome::presets
