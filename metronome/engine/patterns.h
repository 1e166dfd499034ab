// The eight measure patterns: names (the measure selector's items, in order), beats per measure
// and accent masks. Bit b of a mask set means beat b (0-based) takes the accent click. The index
// is the engine's `pattern` word and the stored "Pattern" setting.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace metronome {

inline constexpr std::int32_t pattern_count = 8;

inline constexpr std::u16string_view pattern_names[pattern_count] = {
    u"-1-", u"2/4", u"3/4", u"4/4", u"5/8", u"3+2", u"6/8", u"7/8"};

inline constexpr std::int32_t pattern_beats[pattern_count] = {1, 2, 3, 4, 5, 5, 6, 7};

// "3+2" accents beats 1 and 3 (bits 0 and 2), not 1 and 4.
inline constexpr std::int32_t pattern_accents[pattern_count] = {1, 1, 1, 1, 1, 5, 1, 1};

// The rule of set_pattern: an index wraps around into 0..7 as the cyclic measure selector wraps
// it (9 -> 1, -1 -> 7).
std::int32_t wrap_pattern(std::int64_t index);

// Whether beat `beat` (0-based, below the pattern's beat count) of pattern `pattern` (0..7) is
// accented.
constexpr bool is_accented(std::int32_t pattern, std::int32_t beat) {
  return (pattern_accents[pattern] >> beat) & 1;
}

// The pattern whose name is `name`, or -1.
std::int32_t pattern_index(std::u16string_view name);

// The measure selector's items.
std::vector<std::u16string> pattern_name_items();

}  // namespace metronome
