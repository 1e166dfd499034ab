/*
 * Turns a language file into a lookup table: load() checks the file's size and hands its bytes
 * through decode() to parse(), which fills the map that find() and translate() search. Parsing
 * never clears the map, so earlier entries stay unless their key recurs.
 */
#include "skin/string_translator.h"

#include <utility>

#include "foundation/os/file.h"
#include "foundation/os/log.h"
#include "platform/core/text.h"
#include "skin/skin_file.h"

namespace zazaviz {

namespace {

bool is_white(char16_t c) {
  if (c == u' ' || (c >= u'\t' && c <= u'\r')) return true;
  switch (c) {
    case 0x0085:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      // The gap at 0x2007, like the missing 0x00A0 and 0x202F, keeps no-break spaces inside a key.
      return (c >= 0x2000 && c <= 0x2006) || (c >= 0x2008 && c <= 0x200A);
  }
}

bool is_line_end(char16_t c) {
  return c == u'\r' || c == u'\n';
}

}  // namespace

StringTranslator::StringTranslator(std::u16string path) : path_(std::move(path)) {}

StringTranslator::~StringTranslator() = default;

const std::u16string* StringTranslator::find(std::u16string_view key) const {
  const auto it = translations_.find(key);
  return it == translations_.end() ? nullptr : &it->second;
}

std::u16string StringTranslator::translate(const std::u16string& text,
                                           const std::u16string& fallback) const {
  // An empty translation counts as found and is returned instead of the fallback.
  const std::u16string* t = find(text);
  return t ? *t : fallback;
}

void StringTranslator::parse(std::u16string_view text) {
  std::size_t p = 0;
  const std::size_t n = text.size();
  while (p < n) {
    while (p < n && is_white(text[p])) ++p;
    if (p == n) break;
    const std::size_t key_start = p;
    while (p < n && !is_white(text[p])) ++p;
    std::u16string_view key = text.substr(key_start, p - key_start);
    // Only a token that starts with "//" is a comment; inside a value the slashes are kept.
    if (key.size() >= 2 && key[0] == u'/' && key[1] == u'/') {
      while (p < n && !is_line_end(text[p])) ++p;
      continue;
    }
    // "Stop= Halt" gives the value " Halt" with its blank, "Stop Halt" gives "Halt". Only the "="
    // form can leave a value empty when more text follows, since the other skips line breaks too.
    if (!key.empty() && key.back() == u'=') {
      key.remove_suffix(1);
    } else {
      while (p < n && is_white(text[p])) ++p;
    }
    const std::size_t value_start = p;
    while (p < n && !is_line_end(text[p])) ++p;
    // A lone "=" leaves an empty key: its line is consumed but not stored.
    if (!key.empty())
      translations_.insert_or_assign(std::u16string(key),
                                     std::u16string(text.substr(value_start, p - value_start)));
  }
}

std::u16string StringTranslator::decode(const std::vector<std::uint8_t>& bytes) {
  std::u16string text;
  // The low byte comes first: 41 04 becomes 0x0441. With an odd length the bytes go to the UTF-8
  // branch, so bytes[i + 1] stays in range.
  if (bytes.size() >= 2 && bytes.size() % 2 == 0 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    text.reserve(bytes.size() / 2 - 1);
    for (std::size_t i = 2; i < bytes.size(); i += 2)
      text.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
    return text;
  }
  return platform::utf8_to_utf16(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

StringTranslator StringTranslator::load(const std::u16string& path, bool* opened) {
  StringTranslator t(path);
  os::File file(path, 0);
  *opened = file.healthy();
  if (!*opened) return t;
  if (file.size() > kMaxLanguageBytes) {
    os::get_log() << u"Error: language file [" << path << u"] is larger than 1 MiB: refused\n";
    *opened = false;
    return t;
  }
  std::vector<std::uint8_t> bytes;
  read_fully(file, bytes, file.size());
  t.parse(decode(bytes));
  return t;
}

}  // namespace zazaviz
