/*
 * Converts between tempos, name indexes and selector texts from the header's constant tables
 * alone, keeping no state.
 */
#include "metronome/engine/tempo_table.h"

#include "platform/core/text.h"

namespace metronome {

std::int32_t clamp_tempo(std::int64_t tempo) {
  // The limits are applied to the 64-bit value, so an oversized tempo cannot wrap when it is
  // narrowed below.
  if (tempo < min_tempo) return min_tempo;
  if (tempo > max_tempo) return max_tempo;
  return static_cast<std::int32_t>(tempo);
}

std::int32_t tempo_name_index(std::int32_t tempo) {
  // For 100 the scan passes 56, 67, 77 and 91 and stops before 109, giving 4; from 201 up the
  // bound ends it at 10.
  std::int32_t i = 0;
  while (i + 1 < tempo_name_count && tempo >= tempo_thresholds[i + 1]) ++i;
  return i;
}

std::int32_t tempo_of_name(std::int32_t name_index) {
  if (name_index < 0) name_index = 0;
  if (name_index >= tempo_name_count) name_index = tempo_name_count - 1;
  return tempo_thresholds[name_index];
}

std::u16string tempo_text(std::int32_t tempo) {
  return platform::decimal(tempo);
}

std::vector<std::u16string> tempo_name_items() {
  return {std::begin(tempo_names), std::end(tempo_names)};
}

std::vector<std::int32_t> tempo_threshold_list() {
  return {std::begin(tempo_thresholds), std::end(tempo_thresholds)};
}

std::vector<std::u16string> tempo_text_items() {
  std::vector<std::u16string> items;
  items.reserve(max_tempo - min_tempo + 1);
  for (std::int32_t t = min_tempo; t <= max_tempo; ++t) items.push_back(tempo_text(t));
  return items;
}

}  // namespace metronome
