/*
 * Checks the lookup tables behind the tempo and pattern choices: names, thresholds, list texts and
 * the conversions between them. Each conversion is tried at the edges of its range and beyond,
 * where it must clamp, wrap or report no match. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <climits>

#include "metronome/engine/patterns.h"
#include "metronome/engine/tempo_table.h"

namespace metronome {
namespace {

// Pairs such as 66 and 67 or 160 and 161 sit on either side of a threshold. Tempos below the first
// threshold, 30 to 39, still get the first name.
TEST(TempoTable, NameOfTempo) {
  struct Case {
    int tempo;
    const char16_t* name;
  } cases[] = {
      {30, u"Largo"},      {39, u"Largo"},     {40, u"Largo"},        {55, u"Largo"},
      {56, u"Larghetto"},  {66, u"Larghetto"}, {67, u"Adagio"},       {77, u"Andante"},
      {108, u"Andantino"}, {109, u"Moderato"}, {121, u"Allegretto"},  {160, u"Allegro"},
      {161, u"Vivace"},    {200, u"Presto"},   {201, u"Prestissimo"}, {240, u"Prestissimo"}};
  for (const Case& c : cases) EXPECT_EQ(tempo_names[tempo_name_index(c.tempo)], c.name) << c.tempo;
}

TEST(TempoTable, NameGivesItsThreshold) {
  EXPECT_EQ(tempo_of_name(2), 67);   // "Adagio"
  EXPECT_EQ(tempo_of_name(0), 40);   // "Largo": 40, not 30
  EXPECT_EQ(tempo_of_name(8), 161);  // "Vivace"
  EXPECT_EQ(tempo_of_name(10), 201);
  EXPECT_EQ(tempo_of_name(11), 201);  // kept within the table
  EXPECT_EQ(tempo_of_name(-1), 40);
}

// Strict ascent gives each name a range of at least one tempo; two equal thresholds would leave a
// name that is never chosen.
TEST(TempoTable, ThresholdsAscendAndListsMatchTheTables) {
  for (int i = 1; i < tempo_name_count; ++i)
    EXPECT_LT(tempo_thresholds[i - 1], tempo_thresholds[i]);
  EXPECT_EQ(tempo_name_items().size(), 11u);
  EXPECT_EQ(tempo_name_items()[10], u"Prestissimo");
  EXPECT_EQ(tempo_threshold_list().back(), 201);
}

// One text per tempo from 30 to 240 makes 211, and the index is the tempo less 30: 120 is at 90,
// and 131 leads back to 161. tempo_text itself does not clamp, as -7 shows.
TEST(TempoTable, TempoTexts) {
  const auto texts = tempo_text_items();
  ASSERT_EQ(texts.size(), 211u);
  EXPECT_EQ(texts.front(), u"30");
  EXPECT_EQ(texts.back(), u"240");
  EXPECT_EQ(tempo_text_index(120), 90);
  EXPECT_EQ(texts[90], u"120");
  EXPECT_EQ(tempo_of_text_index(131), 161);
  EXPECT_EQ(tempo_text(-7), u"-7");
}

// The input is wider than the result, so extreme values must be limited before they are narrowed.
TEST(TempoTable, ClampTempo) {
  struct Case {
    long long in;
    int out;
  } cases[] = {{29, 30}, {30, 30}, {41, 41},         {240, 240},     {241, 240},
               {0, 30},  {-5, 30}, {LLONG_MAX, 240}, {LLONG_MIN, 30}};
  for (const Case& c : cases) EXPECT_EQ(clamp_tempo(c.in), c.out) << c.in;
}

// Negative input wraps upwards, where plain % would give -1 for -1. LLONG_MIN is a multiple of 8
// and gives 0; LLONG_MAX is one short of a multiple and gives 7.
TEST(Patterns, WrapLikeTheCyclicSelector) {
  struct Case {
    long long in;
    int out;
  } cases[] = {{0, 0},  {7, 7},  {8, 0},  {9, 1},         {16, 0},
               {-1, 7}, {-8, 0}, {-9, 7}, {LLONG_MIN, 0}, {LLONG_MAX, 7}};
  for (const Case& c : cases) EXPECT_EQ(wrap_pattern(c.in), c.out) << c.in;
}

TEST(Patterns, TablesAndNames) {
  EXPECT_EQ(pattern_index(u"3+2"), 5);
  EXPECT_EQ(pattern_index(u"4/4"), 3);
  EXPECT_EQ(pattern_index(u"4/5"), -1);
  EXPECT_EQ(pattern_name_items().size(), 8u);
  EXPECT_TRUE(is_accented(5, 0));
  EXPECT_FALSE(is_accented(5, 1));
  EXPECT_TRUE(is_accented(5, 2));
  EXPECT_FALSE(is_accented(5, 3));
  EXPECT_TRUE(is_accented(0, 0));
  for (int p = 0; p < pattern_count; ++p) {
    EXPECT_GE(pattern_beats[p], 1);
    EXPECT_TRUE(is_accented(p, 0)) << "the first beat is always accented";
  }
}

}  // namespace
}  // namespace metronome
