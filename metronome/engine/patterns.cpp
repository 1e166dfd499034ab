/*
 * Wraps pattern numbers into the table's range and looks patterns up by name.
 */
#include "metronome/engine/patterns.h"

namespace metronome {

std::int32_t wrap_pattern(std::int64_t index) {
  // The remainder takes the dividend's sign: -9 gives -1, raised to 7.
  std::int64_t r = index % pattern_count;
  if (r < 0) r += pattern_count;
  return static_cast<std::int32_t>(r);
}

std::int32_t pattern_index(std::u16string_view name) {
  for (std::int32_t i = 0; i < pattern_count; ++i)
    if (pattern_names[i] == name) return i;
  return -1;
}

std::vector<std::u16string> pattern_name_items() {
  return {std::begin(pattern_names), std::end(pattern_names)};
}

}  // namespace metronome
