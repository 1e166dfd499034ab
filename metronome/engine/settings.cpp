/*
 * Turns registry values into typed settings and back. Reading starts from a default, lets the
 * registry overwrite it and, where a value has a range, limits the result, so a missing value
 * needs no handling by the caller. Saving writes numbers as they are given and leaves the limiting
 * to the next read; only the volume is limited both ways, travelling as text through volume_text
 * and volume_from_text. The main settings are first built as a list of writes and then stored,
 * while the practice tools are read and saved through one table. No state is kept between calls.
 */
#include "metronome/engine/settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "foundation/os/registry.h"
#include "metronome/engine/patterns.h"
#include "metronome/engine/tempo_table.h"

namespace metronome::settings {
namespace {

bool is_space(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

bool is_digit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

// Beyond this a decimal exponent puts any mantissa outside a double's range; the cap keeps the
// count from overflowing however many digits the text holds.
constexpr std::int64_t kExponentCap = 1'000'000'000;

std::u16string key_text() {
  return std::u16string(key);
}

}  // namespace

// NaN has to be caught first: the next test is negated, so a NaN would fall into it and come out
// as silence instead of the default.
double limit_volume(double volume) {
  if (std::isnan(volume)) return default_volume;
  if (!(volume > 0.0)) return 0.0;  // also -0.0, which would be stored as "-0.000000"
  return std::min(volume, 1.0);
}

// Splits the text into whole digits, fraction digits and exponent, then rebuilds it with one digit
// before the point for from_chars. "0.0750e1" gives the digits "750" with order -2, the exponent
// raises that to -1, and "7.50e-1" is read as 0.75.
double volume_from_text(std::u16string_view text) {
  std::size_t i = 0;
  while (i < text.size() && is_space(text[i])) ++i;
  if (i == text.size()) return default_volume;

  bool negative = false;
  if (text[i] == u'+' || text[i] == u'-') negative = text[i++] == u'-';
  const std::size_t int_begin = i;
  while (i < text.size() && is_digit(text[i])) ++i;
  const std::size_t int_end = i;
  std::size_t frac_begin = i, frac_end = i;
  // A point without digits after it leaves the fraction empty, so "5." still counts as 5 while "."
  // alone is caught by the test below.
  if (i < text.size() && text[i] == u'.') {
    frac_begin = frac_end = i + 1;
    while (frac_end < text.size() && is_digit(text[frac_end])) ++frac_end;
  }
  if (int_begin == int_end && frac_begin == frac_end) return 0.0;  // no number in front
  i = frac_end;

  std::int64_t exponent = 0;
  if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
    // The scan runs on its own index, so an "e" without digits, as in "0.5e+", leaves the exponent
    // 0 and the number 0.5.
    std::size_t j = i + 1;
    bool exp_negative = false;
    if (j < text.size() && (text[j] == u'+' || text[j] == u'-')) exp_negative = text[j++] == u'-';
    if (j < text.size() && is_digit(text[j])) {  // otherwise the "e" is not part of the number
      for (; j < text.size() && is_digit(text[j]); ++j)
        exponent = std::min(exponent * 10 + (text[j] - u'0'), kExponentCap);
      if (exp_negative) exponent = -exponent;
    }
  }

  // The significant digits, and the power of ten of the first of them.
  std::string digits;
  std::int64_t order = 0;
  bool seen = false;
  for (std::size_t k = int_begin; k < int_end; ++k) {
    if (!seen && text[k] == u'0') continue;
    // Counts the places after the first significant digit: in "250" the 2 has three digits from it
    // to the end, so its order is 2.
    if (!seen) order = static_cast<std::int64_t>(int_end - k) - 1;
    seen = true;
    digits.push_back(static_cast<char>(text[k]));
  }
  for (std::size_t k = frac_begin; k < frac_end; ++k) {
    if (!seen && text[k] == u'0') continue;
    // In "0.05" the 5 is at offset 1 of the fraction, so its order is -2. Zeros skipped before it
    // still count through the offset.
    if (!seen) order = -static_cast<std::int64_t>(k - frac_begin) - 1;
    seen = true;
    digits.push_back(static_cast<char>(text[k]));
  }
  if (!seen) return 0.0;  // zero, whatever its exponent
  // Anything below zero would be limited to 0.0 anyway, so the sign is settled here and the text
  // built below never needs one.
  if (negative) return 0.0;
  order += exponent;
  // Settling the large orders here also means from_chars can't overflow, which is why its error
  // below can be taken as underflow alone. Values from 1 up to 10 have order 0 and are left to
  // limit_volume.
  if (order >= 1) return 1.0;    // 10 or more
  if (order < -400) return 0.0;  // below the smallest double
  // d.ddd...e<order>: in range or underflowing to 0, both exactly rounded by from_chars.
  std::string number = digits.substr(0, 1);
  if (digits.size() > 1) number += "." + digits.substr(1);
  number += "e" + std::to_string(order);
  double value = 0.0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error != std::errc()) return 0.0;  // underflow: smaller than any double
  return limit_volume(value);
}

// Limiting first keeps the text to eight characters at most, well inside the buffer. to_chars
// ignores the locale, so the separator is the "." that volume_from_text expects; 0.1234567 is
// stored as "0.123457".
std::u16string volume_text(double volume) {
  char buf[64];
  const auto [end, error] =
      std::to_chars(buf, buf + sizeof buf, limit_volume(volume), std::chars_format::fixed, 6);
  if (error != std::errc()) return u"1.000000";
  return std::u16string(buf, end);
}

void switch_log_on() {
  os::write_dword(std::u16string(vendor_key), std::u16string(log_name), 1);
}

// Clearing the text after a failed read makes "missing" an empty string, whatever the call left in
// it.
SkinChoice read_skin_choice() {
  auto read = [](std::u16string_view name) {
    std::u16string text;
    if (!os::read_string(key_text(), std::u16string(name), text)) text.clear();
    return text;
  };
  SkinChoice choice;
  choice.skin = read(skin_name);  // the skin is always read, and selected, first
  choice.language = read(language_name);
  return choice;
}

// The numbers are preset to their defaults because the results of read_dword are ignored. The
// volume gets its default another way: a failed read becomes empty text, which volume_from_text
// turns into 1.0.
PlaySettings read_play_settings() {
  auto tempo = static_cast<std::uint32_t>(default_tempo);
  auto pattern = static_cast<std::uint32_t>(default_pattern);
  std::u16string volume;
  os::read_dword(key_text(), std::u16string(tempo_name), tempo);
  os::read_dword(key_text(), std::u16string(pattern_name), pattern);
  if (!os::read_string(key_text(), std::u16string(volume_name), volume)) volume.clear();
  PlaySettings s;
  // A stored number is a signed 32-bit value: 0xFFFFFFFF is -1.
  s.tempo = clamp_tempo(static_cast<std::int32_t>(tempo));
  s.pattern = wrap_pattern(static_cast<std::int32_t>(pattern));
  s.volume = volume_from_text(volume);
  return s;
}

// The cast to signed must come before the clamp: a stored 0xFFFFFF9C is -100 and stays so, whereas
// clamped as an unsigned number it would end at the upper limit.
std::int32_t read_latency_ms() {
  auto stored = static_cast<std::uint32_t>(default_latency_ms);
  os::read_dword(key_text(), std::u16string(latency_name), stored);
  return std::clamp(static_cast<std::int32_t>(stored), min_latency_ms, max_latency_ms);
}

// Builds the list without touching the registry. The names are views of the header's constants, so
// they stay valid for as long as the list is kept. Tempo and pattern go in unlimited;
// read_play_settings limits them when they are read back.
std::vector<Write> settings_writes(std::int32_t tempo, std::int32_t pattern, double volume,
                                   std::u16string_view skin_path,
                                   std::u16string_view language_path) {
  return {
      {tempo_name, static_cast<std::uint32_t>(tempo)},
      {pattern_name, static_cast<std::uint32_t>(pattern)},
      {volume_name, volume_text(volume)},
      {skin_name, base_name(skin_path)},
      {language_name, base_name(language_path)},
  };
}

// The range test is made on the unsigned number, so a stored -1 (0xFFFFFFFF) also falls back to 1.
// The sound name is returned without checking that such a set exists.
SoundSettings read_sound_settings() {
  SoundSettings s;
  if (!os::read_string(key_text(), std::u16string(sound_name), s.sound)) s.sound.clear();
  std::uint32_t subdivision = 1;
  os::read_dword(key_text(), std::u16string(subdivision_name), subdivision);
  s.subdivision = subdivision >= 1 && subdivision <= 4 ? static_cast<std::int32_t>(subdivision) : 1;
  return s;
}

// Neither value is checked here; an odd subdivision is stored as it is and becomes 1 in
// read_sound_settings.
void save_sound_settings(std::u16string_view sound, std::int32_t subdivision) {
  os::write_string(key_text(), std::u16string(sound_name), std::u16string(sound));
  os::write_dword(key_text(), std::u16string(subdivision_name),
                  static_cast<std::uint32_t>(subdivision));
}

// The alternative held by each variant picks the registry type. std::get throws on any other
// alternative, so a third kind of value in Write would need its own branch here.
void save_settings(std::int32_t tempo, std::int32_t pattern, double volume,
                   std::u16string_view skin_path, std::u16string_view language_path) {
  for (const Write& w : settings_writes(tempo, pattern, volume, skin_path, language_path)) {
    const std::u16string name(w.name);
    if (const auto* number = std::get_if<std::uint32_t>(&w.value)) {
      os::write_dword(key_text(), name, *number);
    } else {
      os::write_string(key_text(), name, std::get<std::u16string>(w.value));
    }
  }
}

}  // namespace metronome::settings

namespace metronome::settings {

// Starting from 0 makes a missing value read as off.
bool read_link() {
  std::uint32_t on = 0;
  os::read_dword(key_text(), std::u16string(link_name), on);
  return on == 1;
}

void save_link(bool on) {
  os::write_dword(key_text(), std::u16string(link_name), on ? 1u : 0u);
}

}  // namespace metronome::settings

namespace metronome::settings {

namespace {

// Ties a registry name to one member of PracticeSettings. Exactly one of the two member pointers
// is set in each row: the loops test number and otherwise follow flag unchecked, so a row with
// both null would be undefined behaviour.
struct PracticeValue {
  std::u16string_view name;
  std::int32_t PracticeSettings::*number;
  bool PracticeSettings::*flag;
};

// read_practice and save_practice both walk this table, so a new row is enough to have a member
// stored and loaded. Changing a name here makes the value users have already stored read as
// missing.
constexpr PracticeValue practice_values[] = {
    {u"Trainer", nullptr, &PracticeSettings::trainer},
    {u"TrainerStart", &PracticeSettings::trainer_start, nullptr},
    {u"TrainerTarget", &PracticeSettings::trainer_target, nullptr},
    {u"TrainerStep", &PracticeSettings::trainer_step, nullptr},
    {u"TrainerEvery", &PracticeSettings::trainer_every, nullptr},
    {u"Gap", nullptr, &PracticeSettings::gap},
    {u"GapPlay", &PracticeSettings::gap_play, nullptr},
    {u"GapSilent", &PracticeSettings::gap_silent, nullptr},
    {u"CountIn", &PracticeSettings::count_in, nullptr},
    {u"StartOnOne", nullptr, &PracticeSettings::start_on_one},
};

}  // namespace

// Each number is preset from the default in s, so a missing value writes that default back. A
// switch is on only for exactly 1, so a stored 2 turns it off even if its default is on. The
// limits are applied once, after the whole struct is filled.
PracticeSettings read_practice() {
  PracticeSettings s;
  const std::u16string key(practice_key);
  for (const PracticeValue& v : practice_values) {
    auto n = static_cast<std::uint32_t>(v.number ? s.*v.number : (s.*v.flag ? 1 : 0));
    os::read_dword(key, std::u16string(v.name), n);
    if (v.number) {
      s.*v.number = static_cast<std::int32_t>(n);
    } else {
      s.*v.flag = n == 1;
    }
  }
  return limit_practice(s);
}

// Writes every row, defaults included, without limiting. A negative number is stored as its two's
// complement, which the cast in read_practice reverses.
void save_practice(const PracticeSettings& s) {
  const std::u16string key(practice_key);
  for (const PracticeValue& v : practice_values) {
    const auto n = static_cast<std::uint32_t>(v.number ? s.*v.number : (s.*v.flag ? 1 : 0));
    os::write_dword(key, std::u16string(v.name), n);
  }
}

// Both members start at 0 and keep that when their value is missing. The day is returned as
// stored, without being compared to the current date.
PracticeDay read_practice_day() {
  PracticeDay d;
  const std::u16string key(practice_key);
  os::read_dword(key, u"Day", d.day);
  os::read_dword(key, u"DaySeconds", d.seconds);
  return d;
}

void save_practice_day(const PracticeDay& d) {
  const std::u16string key(practice_key);
  os::write_dword(key, u"Day", d.day);
  os::write_dword(key, u"DaySeconds", d.seconds);
}

}  // namespace metronome::settings
