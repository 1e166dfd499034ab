/*
 * Reads a set list, one song per line, into songs and a list of problems. parse cuts the bytes
 * into lines, decode_utf8 turns each into UTF-16, and parse_line splits it into fields and checks
 * them. A bad line adds a problem with its line number and the reading goes on, so one mistake
 * does not cost the other songs. step moves a position through the finished list.
 */
#include "metronome/engine/setlist.h"

#include <string>

#include "metronome/engine/patterns.h"
#include "metronome/engine/settings.h"
#include "metronome/engine/tempo_table.h"

namespace metronome::setlist {
namespace {

// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF) to UTF-16; false on
// the first byte that breaks it.
bool decode_utf8(std::string_view bytes, std::u16string& out) {
  // The caller reuses one string for all lines, so the previous line must go first. After a
  // failure it holds only the part decoded so far.
  out.clear();
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    std::uint32_t cp = 0;
    std::size_t extra = 0;
    if (b0 < 0x80) {
      cp = b0;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
      cp = b0 & 0x1Fu;
      extra = 1;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      cp = b0 & 0x0Fu;
      extra = 2;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      cp = b0 & 0x07u;
      extra = 3;
    } else {
      return false;
    }
    // The lead byte and its extra bytes must all lie inside the line; this keeps the loop below
    // from reading past its end.
    if (bytes.size() - i <= extra) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto b = static_cast<unsigned char>(bytes[i + k]);
      if ((b & 0xC0u) != 0x80u) return false;
      cp = (cp << 6) | (b & 0x3Fu);
    }
    // The lead byte alone does not settle the range: E0 80 80 decodes to 0 and F4 90 80 80 to
    // 110000, both refused here.
    if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
      return false;
    }
    if (cp >= 0x10000) {
      // Splits the 20 bits left into a surrogate pair: 1F3B5 becomes F3B5, then D83C and DFB5.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FFu)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += extra + 1;
  }
  return true;
}

std::u16string_view trim(std::u16string_view s) {
  while (!s.empty() && (s.front() == u' ' || s.front() == u'\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == u' ' || s.back() == u'\t')) s.remove_suffix(1);
  return s;
}

std::u16string quoted(std::u16string_view s) {
  return u"\"" + std::u16string(s) + u"\"";
}

std::u16string measure_names() {
  std::u16string names;
  for (std::u16string_view name : pattern_names) {
    if (!names.empty()) names += u", ";
    names += name;
  }
  return names;
}

// True with `song` filled when the line (decoded, without its line end) holds a song; false
// with `error` set when it is bad, false alone when it is blank or a comment.
bool parse_line(std::u16string_view line, Song& song, std::u16string& error) {
  const std::u16string_view blank = trim(line);
  if (blank.empty() || blank.front() == u'#') return false;
  std::vector<std::u16string_view> fields;
  const std::size_t first = line.find(u';');
  fields.push_back(trim(line.substr(0, first)));
  if (first != std::u16string_view::npos) {
    std::u16string_view rest = line.substr(first + 1);
    // A "#" starts a comment only after the first ";", so a song may be called "Prelude in C#
    // minor".
    rest = rest.substr(0, rest.find(u'#'));
    for (;;) {
      const std::size_t end = rest.find(u';');
      // The text after the last ";" is added even when empty: "Song;120;4/4;" gives four fields,
      // the sound set blank. A ";" after a fifth field therefore makes six and is refused.
      fields.push_back(trim(rest.substr(0, end)));
      if (end == std::u16string_view::npos) break;
      rest = rest.substr(end + 1);
    }
  }
  if (fields[0].empty()) {
    error = u"a song needs a name before the first \";\"";
    return false;
  }
  if (fields.size() < 2 || fields[1].empty()) {
    error = u"no tempo after the name";
    return false;
  }
  if (fields.size() < 3 || fields[2].empty()) {
    error = u"no measure after the tempo";
    return false;
  }
  if (fields.size() > 5) {
    error = u"more than five fields (name; tempo; measure; sound set; subdivision)";
    return false;
  }
  std::int64_t tempo = 0;
  if (!settings::whole_number_from_text(fields[1], tempo)) {
    error = u"the tempo " + quoted(fields[1]) + u" is not a whole number";
    return false;
  }
  // Names are tried before numbers. A number is an index into the patterns and wraps: "3" is 4/4,
  // and "9" becomes 1, which is 2/4.
  std::int32_t pattern = pattern_index(fields[2]);
  std::int64_t number = 0;
  if (pattern < 0 && settings::whole_number_from_text(fields[2], number)) {
    pattern = wrap_pattern(number);
  }
  // wrap_pattern gives no negative result, so -1 here means the field was neither a name nor a
  // number.
  if (pattern < 0) {
    error = u"unknown measure " + quoted(fields[2]) + u" (one of " + measure_names() + u")";
    return false;
  }
  std::int64_t subdivision = 0;
  if (fields.size() > 4 && !fields[4].empty() &&
      !settings::whole_number_from_text(fields[4], subdivision)) {
    error = u"the subdivision " + quoted(fields[4]) + u" is not a whole number";
    return false;
  }
  // Filled only after every check has passed, so a refused line leaves the song untouched.
  song.name = std::u16string(fields[0]);
  song.tempo = clamp_tempo(tempo);
  song.pattern = pattern;
  song.sound = fields.size() > 3 ? std::u16string(fields[3]) : std::u16string();
  // A missing or blank field stores 0, while a number that was given goes through
  // limit_subdivision.
  song.subdivision =
      fields.size() > 4 && !fields[4].empty() ? settings::limit_subdivision(subdivision) : 0;
  return true;
}

}  // namespace

Setlist parse(std::string_view bytes, std::u16string_view file) {
  Setlist setlist;
  // Drops a UTF-8 byte order mark, which would otherwise become part of the first line and hide a
  // "#" there.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  std::size_t number = 0;
  std::u16string text;
  while (!bytes.empty()) {
    // Blank and comment lines count too, so the number in a problem matches the one an editor
    // shows.
    ++number;
    const std::size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    bytes = end == std::string_view::npos ? std::string_view{} : bytes.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::u16string error;
    Song song;
    if (!decode_utf8(line, text)) {
      error = u"not UTF-8 text";
    } else if (parse_line(text, song, error)) {
      setlist.songs.push_back(std::move(song));
      continue;
    }
    // Blank lines and comments also come here, but with an empty error, and are passed over.
    if (!error.empty()) {
      const std::string n = std::to_string(number);
      setlist.problems.push_back(std::u16string(file) + u":" + std::u16string(n.begin(), n.end()) +
                                 u": " + error);
    }
  }
  return setlist;
}

// Moves by one position whatever the size of step, and stops at the ends instead of wrapping: of 3
// songs, position 2 stays 2 going forward. A position outside the list enters it at the last song
// going back, otherwise at the first.
std::size_t step(std::size_t current, std::size_t count, int step) {
  if (count == 0) return 0;
  if (current >= count) return step < 0 ? count - 1 : 0;
  if (step > 0) return current + 1 < count ? current + 1 : current;
  if (step < 0) return current > 0 ? current - 1 : current;
  return current;
}

}  // namespace metronome::setlist
