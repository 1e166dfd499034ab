// The sound sets the metronome offers: the default pair, the sets shipped beside the program and
// the user's own, each folder a set. Main thread only; the lists are made afresh at every call,
// so a folder added while the program runs shows up at once.
//
//   the default, "Classic"       "%app_path%/ding.wav" (accent) and "%app_path%/chpok.wav",
//                                loaded as the main form always has (an unreadable file: a
//                                silent click, nothing said)
//   shipped, "%app_path%/sounds/NAME/"   written by the build (tools/gen_clicks)
//   the user's, "%windows%/sounds/NAME/" the user data folder that also takes skins
//
// A set's folder holds "accent.wav" and "normal.wav", and may hold "subdivision.wav" (else the
// normal click 6 dB softer). Each file must be a PCM WAV file that the WAV reader opens, mono,
// 16 bit, 44100 Hz, with samples and no shorter than its data chunk says; the first 0.1 s is
// taken. A set that breaks a rule, or whose name a set before it has, is listed with its problem
// and not offered.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "audio/pcm_data.h"

namespace metronome {

inline constexpr std::u16string_view default_sound_set = u"Classic";
inline constexpr std::u16string_view shipped_sounds_folder = u"%app_path%/sounds";
inline constexpr std::u16string_view user_sounds_folder = u"%windows%/sounds";
inline constexpr std::u16string_view accent_file = u"accent.wav";
inline constexpr std::u16string_view normal_file = u"normal.wav";
inline constexpr std::u16string_view subdivision_file = u"subdivision.wav";

// Why a set is not offered.
enum class SoundProblem {
  kNone,
  kMissing,     // the file is not there
  kUnreadable,  // there, but it does not open
  kNotWav,      // no RIFF WAVE header the reader takes
  kNotPcm,      // another format tag than PCM
  kExtensible,  // format tag 0xFFFE, the extensible format
  kFormat,      // not mono 16-bit 44100 Hz
  kEmpty,       // a data chunk without samples
  kTruncated,   // the file ends before its data chunk does
  kNameTaken,   // a set listed before has this name
};

struct SoundSet {
  std::u16string name;  // the folder's name, as the menu shows it
  bool user = false;    // from the user's folder
  SoundProblem problem = SoundProblem::kNone;
  std::u16string problem_file;                 // the file the problem is about, when one is
  std::u16string detail;                       // the problem in English, with figures, for the log
  audio::PCMData accent, normal, subdivision;  // 8820 bytes each, when usable

  bool usable() const { return problem == SoundProblem::kNone; }
};

// The default set, then the shipped ones, then the user's, each group by folder name.
std::vector<SoundSet> list_sound_sets();

// The usable set of that name in `sets`, else the default (always the first).
const SoundSet& find_sound_set(const std::vector<SoundSet>& sets, std::u16string_view name);

}  // namespace metronome
