// The current language: a table from skin texts (keys) to their translations, read from a
// language file ("*.lng"). `Properties` owns one and replaces it as a whole on every language
// load; a `PropertiesImpl` derives from it with an empty table. UI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zazaviz {

// The largest language file read: the shipped ones are under 4 KB. A larger file is refused (as
// one that does not open) before it is read.
inline constexpr std::int32_t kMaxLanguageBytes = 1 << 20;

class StringTranslator {
 public:
  // An empty translator that records `path` (empty: none).
  explicit StringTranslator(std::u16string path = {});
  virtual ~StringTranslator();

  // Reads the language file at `path` into a new translator. `opened` tells whether the file could
  // be opened; a translator that failed still records the path and has no translations.
  static StringTranslator load(const std::u16string& path, bool* opened);

  // The translation of `key`, or null.
  const std::u16string* find(std::u16string_view key) const;
  // The translation of `text`, or `fallback` when there is none.
  std::u16string translate(const std::u16string& text, const std::u16string& fallback) const;

  const std::u16string& path() const { return path_; }
  std::size_t size() const { return translations_.size(); }

  // Scans a language text: white-space separated keys, "//" comments, "key=" values starting
  // right after "=", other values after the white space that follows the key (a line break
  // included), each value running to the end of its line. A later key replaces an earlier one.
  void parse(std::u16string_view text);

  // A language file's bytes as text: UTF-16 little-endian after FF FE (even length), otherwise the
  // narrow text of the platform (UTF-8, a byte that is not valid UTF-8 taken as Latin-1).
  static std::u16string decode(const std::vector<std::uint8_t>& bytes);

  StringTranslator(StringTranslator&&) = default;
  StringTranslator& operator=(StringTranslator&&) = default;

 private:
  // std::u16string orders by unsigned code units, which is the ordinal comparison.
  std::map<std::u16string, std::u16string, std::less<>> translations_;
  std::u16string path_;
};

}  // namespace zazaviz
