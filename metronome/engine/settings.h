// The metronome's settings: the registry values it reads at start and writes at exit, their
// defaults and limits, and the volume's text form. There is no settings file.
//
// Under "HKEY_CURRENT_USER\Software\Orvek\Metronome":
//   "TempoBPM"  32-bit number  beats per minute         missing: 60    limited to 30..240
//   "Pattern"   32-bit number  measure pattern index    missing: 0     wrapped into 0..7
//   "Volume"    string         decimal number ("%f")    missing: 1.0   limited to 0.0..1.0
//   "Skin"      string         base name of the skin    missing: empty (the first skin found)
//   "Language"  string         base name of the language file   missing: empty (the first found)
// extras (missing: as the program plays without them):
//   "Sound"        string         name of the sound set  missing or unknown: "Classic"
//   "Subdivision"  32-bit number  clicks per beat        missing: 1 (off); outside 1..4: 1
//   "LatencyMs" 32-bit number  output delay no device reports, in ms   missing: 0
//                                                                      limited to -200..200
// and under "HKEY_CURRENT_USER\Software\Orvek" the log switch "Log", which the entry sets to 1
// at every start.
//
// The entry uses them in this order (main thread, no lock; the registry is thread-safe):
//   switch_log_on();                          before the single-instance test
//   read_skin_choice()                        before the main form: select skin, then language
//   read_play_settings()                      after release_startup_lock; then set_tempo,
//                                             set_pattern, set_volume on the form, in that order
//   read_sound_settings()                     after the skin choice, before the main form,
//                                             which takes them as it is built
//   read_latency_ms()                         then the player's latency offset, and the form
//                                             starts playing (no pull before the stored tempo)
//   save_settings(...), save_sound_settings(...)   after do_modal, before the form is destroyed
// A second copy calls only switch_log_on(): it never touches the "Metronome" key.
// Registry results are ignored throughout: a failed read keeps the default, a failed write is
// lost.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "foundation/os/path.h"

namespace metronome::settings {

inline constexpr std::u16string_view key = u"HKEY_CURRENT_USER\\Software\\Orvek\\Metronome";
inline constexpr std::u16string_view vendor_key = u"HKEY_CURRENT_USER\\Software\\Orvek";

inline constexpr std::u16string_view tempo_name = u"TempoBPM";
inline constexpr std::u16string_view pattern_name = u"Pattern";
inline constexpr std::u16string_view volume_name = u"Volume";
inline constexpr std::u16string_view skin_name = u"Skin";
inline constexpr std::u16string_view language_name = u"Language";
inline constexpr std::u16string_view log_name = u"Log";  // under vendor_key
inline constexpr std::u16string_view sound_name = u"Sound";
inline constexpr std::u16string_view subdivision_name = u"Subdivision";

inline constexpr std::int32_t default_tempo = 60;
inline constexpr std::int32_t default_pattern = 0;
inline constexpr double default_volume = 1.0;

// The volume a stored text stands for, always within 0.0..1.0. The number is read as C's strtod
// reads one, without locale, "inf", "nan" or hexadecimal forms: leading white space skipped, an
// optional "+" or "-", decimal digits with an optional "." and more digits (at least one digit
// on either side), optionally "e" or "E" with an optional sign and digits scaling by that power
// of ten; whatever follows is ignored. Empty or white space only: 1.0 (the default). Anything
// else without a number in front ("abc", "-", "."): 0.0. The number is then limited to
// 0.0..1.0; an exponent beyond a double's range gives 1.0 or 0.0 as the number's size says
// ("1e999" 1.0, "1e-999" and "-1e999" 0.0), never an undefined value.
double volume_from_text(std::u16string_view text);

// The stored form of a volume: printf's "%f", six decimals (0.75 is "0.750000").
std::u16string volume_text(double volume);

// 0.0..1.0, as the player limits it; not a number counts as the default 1.0.
double limit_volume(double volume);

// Skins and languages are stored by their base name.
using os::base_name;

// "Log" = 1 under vendor_key.
void switch_log_on();

struct SkinChoice {
  std::u16string skin;      // base name, empty when missing
  std::u16string language;  // base name, empty when missing
};
// Reads "Skin", then "Language"; a value that is missing or not a string stays empty.
SkinChoice read_skin_choice();

struct PlaySettings {
  std::int32_t tempo = default_tempo;
  std::int32_t pattern = default_pattern;
  double volume = default_volume;
};
// Reads "TempoBPM", "Pattern" and "Volume" over their defaults (a missing value, or one of
// another kind, keeps its default), converts the volume text, and limits the three as the main
// form's set_tempo, set_pattern and set_volume do (500 gives 240, 0 gives 30, pattern 9 gives 1,
// -1 gives 7), so applying them changes nothing further.
PlaySettings read_play_settings();

inline constexpr std::u16string_view latency_name = u"LatencyMs";
inline constexpr std::int32_t default_latency_ms = 0;
inline constexpr std::int32_t min_latency_ms = -200;
inline constexpr std::int32_t max_latency_ms = 200;

// "LatencyMs" as a signed 32-bit number limited to -200..200 (missing or of another kind: 0).
// Only read: nothing in the program changes it, so the saving leaves it as the user stored it.
std::int32_t read_latency_ms();

// One registry write of the saving, in its order.
struct Write {
  std::u16string_view name;
  std::variant<std::uint32_t, std::u16string> value;  // a 32-bit number or a string

  bool operator==(const Write&) const = default;
};

// What save_settings writes, in order: "TempoBPM" = tempo, "Pattern" = pattern, "Volume" =
// volume_text(volume), "Skin" = base name of skin_path, "Language" = base name of
// language_path. The values are the ones in effect: tempo and pattern as the form holds them
// (written as 32-bit numbers, a negative one as its two's complement), the player's volume.
std::vector<Write> settings_writes(std::int32_t tempo, std::int32_t pattern, double volume,
                                   std::u16string_view skin_path,
                                   std::u16string_view language_path);

struct SoundSettings {
  std::u16string sound;  // as stored; empty when missing (the form falls back itself)
  std::int32_t subdivision = 1;
};
// Reads "Sound" and "Subdivision" (a number outside 1..4, or a value of another kind, is 1).
SoundSettings read_sound_settings();
// Writes "Sound" = the set's name and "Subdivision" = clicks per beat under key.
void save_sound_settings(std::u16string_view sound, std::int32_t subdivision);

// Writes settings_writes(...) under key, in order.
void save_settings(std::int32_t tempo, std::int32_t pattern, double volume,
                   std::u16string_view skin_path, std::u16string_view language_path);

}  // namespace metronome::settings

namespace metronome::settings {

// "Link" (32-bit number): 1 joins the network tempo session at start; missing or anything else
// but 1: off. An extra beside the values above, saved at exit with them.
inline constexpr std::u16string_view link_name = u"Link";
bool read_link();
void save_link(bool on);

}  // namespace metronome::settings

#include "metronome/engine/practice.h"

namespace metronome::settings {

// The practice tools, under "HKEY_CURRENT_USER\Software\Orvek\Practice" (32-bit numbers):
// "Trainer", "TrainerStart", "TrainerTarget", "TrainerStep", "TrainerEvery", "Gap", "GapPlay",
// "GapSilent", "CountIn", "StartOnOne" (the switches 1 or 0), missing ones at their defaults and
// all limited as limit_practice says; "Day" (yyyymmdd) and "DaySeconds", the time played that day.
inline constexpr std::u16string_view practice_key = u"HKEY_CURRENT_USER\\Software\\Orvek\\Practice";
PracticeSettings read_practice();
void save_practice(const PracticeSettings& s);

struct PracticeDay {
  std::uint32_t day = 0;  // yyyymmdd
  std::uint32_t seconds = 0;
};
PracticeDay read_practice_day();
void save_practice_day(const PracticeDay& d);

}  // namespace metronome::settings
