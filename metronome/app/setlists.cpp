/*
 * Finds setlist files, loads one with a message for whatever could not be used, and picks an
 * option's value out of the joined command line. Paths stay UTF-16 with their macros until
 * native() expands and converts them for the file calls. Loading ends either in a refusal of the
 * whole file or in a parsed setlist with its list of problems, and both kinds of message leave
 * through report().
 */
#include "metronome/app/setlists.h"

#include <cstdio>
#include <string>

#include "foundation/os/finder.h"
#include "foundation/os/log.h"
#include "foundation/os/path.h"
#include "platform/core/text.h"
#include "platform/storage/file.h"

namespace metronome {
namespace {

std::string native(const std::u16string& path) {
  return platform::utf16_to_utf8(os::expand_path(path));
}

void report(const std::u16string& message) {
  std::fprintf(stderr, "setlist: %s\n", platform::utf16_to_utf8(message).c_str());
  os::get_log() << u"setlist: " << message << u"\n";
}

}  // namespace

std::vector<std::u16string> list_setlists() {
  os::FinderCollector collector;
  collector.find(kSetlistFolder, u"*.txt", u"*", false);
  std::vector<std::u16string> files;
  for (const std::u16string& path : collector.results) {
    if (platform::is_regular_file(native(path))) files.push_back(path);
  }
  return files;
}

LoadedSetlist load_setlist(const std::u16string& path) {
  LoadedSetlist result;
  // Messages name the file as the user knows it, without a macro.
  const std::u16string shown = os::expand_path(path);
  std::string bytes;
  const platform::ReadWhole read =
      platform::read_whole_file(native(path), setlist::max_file_bytes, bytes);
  // Stays empty only when the read succeeded; the test after the switch relies on that.
  std::u16string refusal;
  switch (read) {
    case platform::ReadWhole::ok:
      break;
    case platform::ReadWhole::missing:
      refusal = u"no such file";
      break;
    case platform::ReadWhole::not_regular:
      refusal = u"not a regular file; skipped";
      break;
    case platform::ReadWhole::too_big:
      refusal = u"larger than 1 MiB (1048576 bytes), the most a setlist may hold; not loaded";
      break;
    case platform::ReadWhole::unreadable:
      refusal = u"cannot be read";
      break;
  }
  if (!refusal.empty()) {
    result.messages.push_back(shown + u": " + refusal);
  } else {
    // Set even when the parser found bad lines, so a caller has to look at `messages` as well.
    result.loaded = true;
    result.setlist = setlist::parse(bytes, shown);
    result.messages = result.setlist.problems;
  }
  for (const std::u16string& message : result.messages) report(message);
  return result;
}

// The first match wins. With the name --setlist, the line "--setlist=my songs.txt" in its quotes
// gives my songs.txt. An option with an empty value looks the same as an absent one.
std::u16string command_line_option(std::u16string_view line, std::u16string_view name) {
  const std::u16string prefix = std::u16string(name) + u"=";
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == u' ') ++i;
    if (i == line.size()) break;
    std::u16string argument;
    // A quote counts only at the start of an argument; if its closing partner is missing, the
    // argument runs to the end of the line.
    if (line[i] == u'"') {
      const std::size_t end = line.find(u'"', i + 1);
      argument = line.substr(i + 1, end == std::u16string_view::npos ? end : end - i - 1);
      i = end == std::u16string_view::npos ? line.size() : end + 1;
    } else {
      const std::size_t end = line.find(u' ', i);
      argument = line.substr(i, end == std::u16string_view::npos ? end : end - i);
      i = end == std::u16string_view::npos ? line.size() : end;
    }
    if (argument.compare(0, prefix.size(), prefix) == 0) return argument.substr(prefix.size());
  }
  return {};
}

}  // namespace metronome
