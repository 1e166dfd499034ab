// Any bytes as a language file: read it as the program does, then look up every word of its text
// and a few fixed keys. Nothing may read outside the bytes; what the file reader stores is what
// parsing the decoded bytes stores, and no translation runs past the end of its line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/temp_input.h"
#include "skin/string_translator.h"

namespace {

using zazaviz::StringTranslator;

bool is_line_end(char16_t c) {
  return c == u'\r' || c == u'\n';
}

const std::u16string kKeys[] = {u"", u"Play", u"Stop", u"=", u"//", u"\xFFFF", u"\xD800"};

void look_up(const StringTranslator& t, const StringTranslator& direct, const std::u16string& key) {
  const std::u16string* found = t.find(key);
  const std::u16string* same = direct.find(key);
  if ((found == nullptr) != (same == nullptr) || (found && *found != *same)) __builtin_trap();
  if (key.empty() && found) __builtin_trap();  // an empty key is never stored
  if (found) {
    for (char16_t c : *found)
      if (is_line_end(c)) __builtin_trap();
  }
  const std::u16string fallback = u"fallback";
  if (t.translate(key, fallback) != (found ? *found : fallback)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TempInput input(data, size);
  if (!input.ok()) return 0;
  bool opened = false;
  const StringTranslator t = StringTranslator::load(input.path(), &opened);
  input.remove();
  if (!opened) return 0;

  const std::vector<std::uint8_t> bytes(data, data + size);
  const std::u16string text = StringTranslator::decode(bytes);
  StringTranslator direct;
  direct.parse(text);
  if (t.size() != direct.size() || t.path() != input.path()) __builtin_trap();

  for (const std::u16string& key : kKeys) look_up(t, direct, key);
  // Every run of characters between spaces and line ends, with and without a final "=".
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != u' ' && text[i] != u'\t' && !is_line_end(text[i])) continue;
    if (i > start) {
      std::u16string word = text.substr(start, i - start);
      look_up(t, direct, word);
      if (word.back() == u'=') {
        word.pop_back();
        look_up(t, direct, word);
      }
    }
    start = i + 1;
  }
  return 0;
}
