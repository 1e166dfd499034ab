// Setlist files: where the program finds them, how it reads them and what it says about a file or
// a line it cannot use. The format is in docs/setlists.md (metronome/engine/setlist.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "metronome/engine/setlist.h"

namespace metronome {

// Beside the user's own skins, in the user data folder (~/.local/share/zazaviz/setlists).
inline constexpr char16_t kSetlistFolder[] = u"%windows%/setlists";

// The "*.txt" regular files of kSetlistFolder, sorted by name; anything else is left out
// without being opened.
std::vector<std::u16string> list_setlists();

struct LoadedSetlist {
  bool loaded = false;  // false: the file was refused whole (missing, too big, not a file)
  setlist::Setlist setlist;
  // The refusal or the bad lines, "FILE: what" or "FILE:LINE: what", each already written to
  // standard error and to the log.
  std::vector<std::u16string> messages;
};

// Reads and parses the file at `path` (which may start with a path macro). A file larger than
// setlist::max_file_bytes, or one that is not a regular file, is refused without reading it.
LoadedSetlist load_setlist(const std::u16string& path);

// The value of "NAME=VALUE" in a command line joined as the platform joins it (an argument with
// a space in double quotes); empty when the option is not there.
std::u16string command_line_option(std::u16string_view command_line, std::u16string_view name);

}  // namespace metronome
