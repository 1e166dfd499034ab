/*
 * Finds the click sounds on disk and loads them into a list of sets. The default set is built
 * first without any checks; then each folder, shipped ones before the user's, is tested file by
 * file and becomes either a usable set or an entry that says what is wrong. Refused sets stay in
 * the list, so a caller has to ask usable() or go through find_sound_set, which relies on the
 * default being the first entry. Nothing is cached between calls.
 */
#include "metronome/engine/sound_sets.h"

#include <algorithm>
#include <set>

#include "audio/file_reader_wav.h"
#include "foundation/os/file.h"
#include "foundation/os/finder.h"
#include "foundation/os/path.h"
#include "metronome/engine/beat_engine.h"
#include "metronome/engine/click.h"

namespace metronome {
namespace {

constexpr std::uint16_t kExtensibleTag = 0xFFFE;

// The folders directly inside the one searched (a search that does not recurse).
class FolderCollector : public os::Finder {
 public:
  bool on_directory(const std::u16string& path) override {
    folders.push_back(path);
    return true;
  }
  std::vector<std::u16string> folders;
};

std::u16string number(std::int64_t v) {
  const std::string s = std::to_string(v);
  return std::u16string(s.begin(), s.end());
}

// The outcome for one file: either a problem with its detail, or kNone with the samples filled in.
struct Click {
  SoundProblem problem = SoundProblem::kNone;
  std::u16string detail;
  audio::PCMData samples;
};

Click refused(SoundProblem problem, std::u16string detail) {
  return Click{problem, std::move(detail), {}};
}

// One file of a set by the rules above; `present` lists the folder's files, so that a missing
// file is told from one that does not open.
Click read_click(const std::u16string& folder, std::u16string_view file,
                 const std::set<std::u16string>& present) {
  const std::u16string name(file);
  const std::u16string path = os::join_path(folder, name);
  if (!present.count(path)) return refused(SoundProblem::kMissing, name + u" is missing");
  // The file is opened once on its own because a reader that is not open can't tell an unreadable
  // file from a bad header. The probe also gives the real size for the length check at the end.
  os::File probe(path, 0);
  if (!probe.healthy()) return refused(SoundProblem::kUnreadable, name + u" can't be opened");
  const std::int64_t size = probe.size();
  audio::FileReaderWAVPCM reader(path);
  const audio::WAVInfo& info = reader.info();
  // After a failed open the format tag shows how far the reader came: 1 means a plain PCM format
  // was read but no data chunk followed, another non-zero tag names a foreign format, and 0 means
  // that no format was found at all.
  if (!reader.is_open()) {
    if (info.format_tag == kExtensibleTag)
      return refused(SoundProblem::kExtensible,
                     name + u" is in the extensible WAV format (tag 0xFFFE), not plain PCM");
    if (info.format_tag == 1)
      return refused(SoundProblem::kTruncated,
                     name + u" ends (at " + number(size) + u" bytes) before its data chunk begins");
    if (info.format_tag != 0)
      return refused(SoundProblem::kNotPcm,
                     name + u" is not PCM (format tag " + number(info.format_tag) + u")");
    return refused(SoundProblem::kNotWav, name + u" is not a WAV file");
  }
  // The message spells out 44100 Hz, so a change of BeatEngine::sample_rate has to be carried into
  // it by hand.
  if (info.channels != 1 || info.bits_per_sample != 16 ||
      info.samples_per_second != static_cast<std::uint32_t>(BeatEngine::sample_rate))
    return refused(SoundProblem::kFormat, name + u" is " + number(info.channels) +
                                              u" channel(s), " + number(info.bits_per_sample) +
                                              u" bit, " + number(info.samples_per_second) +
                                              u" Hz, not mono 16 bit 44100 Hz");
  if (info.data_size == 0) return refused(SoundProblem::kEmpty, name + u" holds no samples");
  // The sum is taken in 64 bits, so large header figures can't wrap round and pass. With data
  // starting at byte 44 and 1000 bytes long, the file needs 1044 bytes; a longer file is accepted.
  const std::int64_t end = static_cast<std::int64_t>(info.data_start) + info.data_size;
  if (end > size)
    return refused(SoundProblem::kTruncated, name + u" is cut short: its data chunk needs " +
                                                 number(end) + u" bytes, the file has " +
                                                 number(size));
  return Click{SoundProblem::kNone, {}, fill_click(&reader)};
}

// Checks the accent, then the normal click, then the subdivision, and stops at the first problem,
// so a set reports only one.
SoundSet folder_set(const std::u16string& folder, bool user) {
  SoundSet set;
  set.name = os::file_name_of(folder);
  set.user = user;
  os::FinderCollector files;
  files.find(folder, u"*", u"", false);
  const std::set<std::u16string> present(files.results.begin(), files.results.end());
  const bool has_subdivision =
      present.count(os::join_path(folder, std::u16string(subdivision_file)));
  struct Part {
    std::u16string_view file;
    audio::PCMData* into;
  };
  std::vector<Part> parts = {{accent_file, &set.accent}, {normal_file, &set.normal}};
  // The optional file joins the list only when it is there: its absence is no problem, but a
  // faulty one refuses the whole set.
  if (has_subdivision) parts.push_back({subdivision_file, &set.subdivision});
  for (const Part& part : parts) {
    Click click = read_click(folder, part.file, present);
    if (click.problem != SoundProblem::kNone) {
      set.problem = click.problem;
      set.problem_file = std::u16string(part.file);
      set.detail = std::move(click.detail);
      // Drops the clicks already loaded, so a refused set never carries half its sounds.
      set.accent = set.normal = set.subdivision = audio::PCMData();
      return set;
    }
    *part.into = click.samples;
  }
  // Has to follow the loop, which loads the normal click this one is made from.
  if (!has_subdivision) set.subdivision = softer_click(set.normal);
  return set;
}

audio::PCMData default_click(const std::u16string& path) {
  audio::FileReaderWAVPCM reader(path);
  return fill_click(&reader);
}

}  // namespace

// The vector starts with one element, which is the default set. It is filled completely before the
// loop, because the first push_back may move the elements and leave the reference classic
// dangling.
std::vector<SoundSet> list_sound_sets() {
  std::vector<SoundSet> sets(1);
  SoundSet& classic = sets.front();
  classic.name = std::u16string(default_sound_set);
  classic.accent = default_click(u"%app_path%/ding.wav");
  classic.normal = default_click(u"%app_path%/chpok.wav");
  classic.subdivision = softer_click(classic.normal);
  for (const auto& [folder, user] :
       {std::pair{shipped_sounds_folder, false}, std::pair{user_sounds_folder, true}}) {
    FolderCollector collector;
    collector.find(std::u16string(folder), u"", u"*", false);
    // Sorting makes the order, and so the menu, independent of the order in which the search finds
    // the folders.
    std::sort(collector.folders.begin(), collector.folders.end());
    for (const std::u16string& path : collector.folders) {
      const std::u16string name = os::file_name_of(path);
      // The comparison covers refused sets too: a broken shipped set keeps its name, and a user's
      // folder of the same name is then refused. A folder called "Classic" always is.
      const bool taken =
          std::any_of(sets.begin(), sets.end(), [&](const SoundSet& s) { return s.name == name; });
      if (taken) {
        SoundSet set;
        set.name = name;
        set.user = user;
        set.problem = SoundProblem::kNameTaken;
        set.detail = u"a set listed before has the name " + name;
        sets.push_back(std::move(set));
        continue;
      }
      sets.push_back(folder_set(path, user));
    }
  }
  return sets;
}

// Skipping unusable sets also passes over entries refused for a taken name. The result refers into
// sets, so it is valid only while that vector lives unchanged, and sets must not be empty, since
// the fallback takes its first element.
const SoundSet& find_sound_set(const std::vector<SoundSet>& sets, std::u16string_view name) {
  for (const SoundSet& set : sets)
    if (set.usable() && set.name == name) return set;
  return sets.front();
}

}  // namespace metronome
