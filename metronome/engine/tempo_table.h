// The tempo range, the eleven Italian tempo names with the tempo at which each begins, and the
// tempo texts. These texts are never translated.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace metronome {

inline constexpr std::int32_t min_tempo = 30;  // beats per minute, inclusive
inline constexpr std::int32_t max_tempo = 240;
inline constexpr std::int32_t default_tempo = 60;  // for a first start

inline constexpr std::int32_t tempo_name_count = 11;

inline constexpr std::u16string_view tempo_names[tempo_name_count] = {
    u"Largo",      u"Larghetto", u"Adagio", u"Andante", u"Andantino",  u"Moderato",
    u"Allegretto", u"Allegro",   u"Vivace", u"Presto",  u"Prestissimo"};

// The first tempo carrying each name; ascending, which the lookup relies on. "Largo" also
// covers the tempos below its threshold.
inline constexpr std::int32_t tempo_thresholds[tempo_name_count] = {40,  56,  67,  77,  91, 109,
                                                                    121, 141, 161, 181, 201};

// The rule of set_tempo: a tempo limited to min_tempo..max_tempo.
std::int32_t clamp_tempo(std::int64_t tempo);

// The index of the last threshold not above `tempo`, scanning from 0 (0 below the second one).
std::int32_t tempo_name_index(std::int32_t tempo);
// The tempo a name stands for: its threshold ("Largo" gives 40, not 30). The index is limited
// to the table.
std::int32_t tempo_of_name(std::int32_t name_index);

// Tempo texts: one per tempo from min_tempo to max_tempo, index = tempo - min_tempo.
constexpr std::int32_t tempo_text_index(std::int32_t tempo) {
  return tempo - min_tempo;
}
constexpr std::int32_t tempo_of_text_index(std::int32_t index) {
  return index + min_tempo;
}
std::u16string tempo_text(std::int32_t tempo);  // the decimal integer ("%d")

// The selectors' item lists and the form's threshold list, in table order.
std::vector<std::u16string> tempo_name_items();
std::vector<std::int32_t> tempo_threshold_list();
std::vector<std::u16string> tempo_text_items();  // 211 items: "30" .. "240"

}  // namespace metronome
