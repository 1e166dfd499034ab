// Setlists: a band's songs in a plain UTF-8 text file, one song a line (docs/setlists.md):
//
//   # comment
//   Name; tempo; measure[; sound set[; subdivision]]
//
// Fields are separated by ";" and trimmed of blanks. The name is any text without ";"; the tempo
// a whole number, limited to 30..240 as the stored tempo is; the measure one of the pattern names
// ("4/4", "3+2", ...) or a pattern number, wrapped into 0..7 as the stored pattern is; the
// subdivision a whole number, outside 1..4 taken as 1 (off) as the stored one is. A line
// whose first non-blank character is "#" is a comment, and so is the rest of a line from a "#"
// after its name. A UTF-8 byte-order mark at the start is skipped; lines end in LF or CR LF.
// A line that breaks these rules is left out and reported as "FILE:LINE: what is wrong"; the
// other songs still load.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace metronome::setlist {

// Larger files are refused whole: a setlist of 10,000 songs is a few hundred kilobytes.
inline constexpr std::size_t max_file_bytes = 1024 * 1024;

struct Song {
  std::u16string name;
  std::int32_t tempo = 0;
  std::int32_t pattern = 0;
  std::u16string sound;          // the sound set's name; empty when not given
  std::int32_t subdivision = 0;  // clicks per beat, 1..4; 0 when not given

  bool operator==(const Song&) const = default;
};

struct Setlist {
  std::vector<Song> songs;
  // One "FILE:LINE: what is wrong" per line left out, in the file's order.
  std::vector<std::u16string> problems;
};

// The songs of a setlist file's bytes; `file` names it in the problems.
Setlist parse(std::string_view bytes, std::u16string_view file);

// The index after `current` (or before it, `step` -1) within `count` songs, stopping at the
// ends: Next on the last song and Previous on the first stay where they are.
std::size_t step(std::size_t current, std::size_t count, int step);

}  // namespace metronome::setlist
