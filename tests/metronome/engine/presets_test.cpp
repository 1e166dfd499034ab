/*
 * Checks how presets are kept in numbered registry slots as lines of name=value text, from saving
 * through reading back to the label of a slot. Round trips go through save_slot and read_slot,
 * while preset_from_text is called directly for texts that need no registry. Damaged text yields
 * no preset but a reason, which also goes to the log; a slot never written yields neither. The log
 * is therefore switched on before each test, inside a sandbox of its own.
 */
#include "metronome/engine/presets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/os/log.h"
#include "foundation/os/registry.h"
#include "tests/support/temp_dir.h"

namespace metronome::presets {
namespace {

const std::u16string kKey(key);

class Presets : public ::testing::Test {
 protected:
  // The sandbox member is built before SetUp runs, so the log switch is written with the sandbox
  // already in place.
  void SetUp() override {
    os::get_log();  // ends an earlier test's log
    settings::switch_log_on();
  }
  std::string log_bytes() const { return test_support::read_file(sandbox.log_path()); }
  test_support::Sandbox sandbox;
};

TEST_F(Presets, EveryFieldSurvivesASaveAndALoad) {
  const Preset cases[] = {
      {30, 0, 0.0, u"", 1, {}},
      {240, 7, 1.0, u"Wood", 4, {}},
      {132, 3, 0.75, u"Woodblock", 2, {}},
      {61, 5, 0.05, u"a;b%3B c", 3, {}},
      {60, 0, 1.0, u"Classic", 1, {true, 90, 140, 10, 4, true, 4, 2, 2, true}},
      {199, 6, 0.123456, u"\u041a\u043b\u0438\u043a", 1, {}},
  };
  // Slots are numbered in the order of the cases, so the raw texts checked below for slots 3 and 4
  // belong to the third and fourth case.
  int number = 1;
  for (const Preset& p : cases) {
    save_slot(number, p);
    const Slot slot = read_slot(number);
    ASSERT_TRUE(slot.preset) << number;
    EXPECT_EQ(*slot.preset, p) << number;
    EXPECT_EQ(slot.reason, u"");
    ++number;
  }
  std::u16string stored;
  ASSERT_TRUE(os::read_string(kKey, u"3", stored));
  const std::u16string practice_defaults =
      u";trainer=0;trainer_start=100;trainer_target=120;trainer_step=5;trainer_every=2;gap=0;"
      u"gap_play=2;gap_silent=1;count_in=0;start_on_one=0";
  EXPECT_EQ(stored, u"tempo=132;pattern=3;volume=0.750000;sound=Woodblock;subdivision=2" +
                        practice_defaults);
  // The name holds the field separator, so ";" is stored as "%3B" and "%" as "%25". Were "%" left
  // alone, the name's own "%3B" would come back as ";".
  ASSERT_TRUE(os::read_string(kKey, u"4", stored));
  EXPECT_EQ(stored, u"tempo=61;pattern=5;volume=0.050000;sound=a%3Bb%253B c;subdivision=3" +
                        practice_defaults);
}

TEST_F(Presets, StoredTextsReadAsTheirFieldsSay) {
  struct Case {
    std::u16string text;
    Preset want;
  } cases[] = {
      // A slot written before a field existed takes that field's default.
      {u"tempo=90", {90, 0, 1.0, u"", 1, {}}},
      {u"tempo=90;pattern=2", {90, 2, 1.0, u"", 1, {}}},
      {u"tempo=90;sound=Wood", {90, 0, 1.0, u"Wood", 1, {}}},
      {u"tempo=90;subdivision=3", {90, 0, 1.0, u"", 3, {}}},
      {u"tempo=90;subdivision=5", {90, 0, 1.0, u"", 1, {}}},
      {u"tempo=90;subdivision=0", {90, 0, 1.0, u"", 1, {}}},
      // Practice settings by name, limited as the stored ones are.
      {u"tempo=90;trainer=1;trainer_start=999;count_in=7;gap=2",
       {90, 0, 1.0, u"", 1, {true, 240, 120, 5, 2, true, 2, 1, 2, false}}},
      // Any order, blanks around names and values, empty fields.
      {u" volume = 0.5 ; pattern=4;;tempo= 100 ;", {100, 4, 0.5, u"", 1, {}}},
      // Fields of a later version are skipped.
      {u"tempo=120;practice=on;pattern=3", {120, 3, 1.0, u"", 1, {}}},
      // Limited as stored settings are.
      {u"tempo=500;pattern=9;volume=7", {240, 1, 1.0, u"", 1, {}}},
      {u"tempo=0;pattern=-1;volume=-3", {30, 7, 0.0, u"", 1, {}}},
      {u"tempo=-99999999999999999999", {30, 0, 1.0, u"", 1, {}}},
      {u"tempo=99999999999999999999", {240, 0, 1.0, u"", 1, {}}},
      // A field named twice: the later one counts.
      {u"tempo=100;tempo=110", {110, 0, 1.0, u"", 1, {}}},
  };
  // Values out of range are treated by kind: a tempo of 500 ends at 240, a pattern wraps around 8
  // values (9 gives 1, -1 gives 7), and a subdivision of 5 falls back to 1, not to the nearest
  // allowed 4.
  for (const Case& c : cases) {
    std::u16string reason;
    const std::optional<Preset> p = preset_from_text(c.text, reason);
    ASSERT_TRUE(p) << std::string(c.text.begin(), c.text.end());
    EXPECT_EQ(*p, c.want) << std::string(c.text.begin(), c.text.end());
  }
}

TEST_F(Presets, ADamagedSlotIsEmptyWithItsReasonInTheLog) {
  struct Case {
    std::u16string text;
    std::u16string reason;
  } cases[] = {
      {u"", u"no tempo"},
      {u"pattern=3;volume=0.5", u"no tempo"},
      {u"tempo", u"a field without \"=\": \"tempo\""},
      {u"132 4/4", u"a field without \"=\": \"132 4/4\""},
      {u"tempo=fast", u"tempo is not a whole number: \"fast\""},
      {u"tempo=120;pattern=", u"pattern is not a whole number: \"\""},
      {u"tempo=12.5", u"tempo is not a whole number: \"12.5\""},
      {u"tempo=120;subdivision=two", u"subdivision is not a whole number: \"two\""},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(os::write_string(kKey, u"4", c.text));
    const std::string before = log_bytes();
    const Slot slot = read_slot(4);
    EXPECT_FALSE(slot.preset);
    EXPECT_EQ(slot.reason, c.reason);
    const std::string line =
        "preset 4 is damaged and shown as empty: " + std::string(c.reason.begin(), c.reason.end());
    // Cutting off what the log held before the read leaves what this one read added: exactly one
    // line, in the UTF-16LE of the log file.
    EXPECT_EQ(log_bytes().substr(before.size()), test_support::utf16le(line + "\n"));
  }
  // A number where the text belongs.
  ASSERT_TRUE(os::write_dword(kKey, u"5", 132));
  // There is no text to parse here, so the reason names the wrong kind of value instead of a
  // field.
  const Slot slot = read_slot(5);
  EXPECT_FALSE(slot.preset);
  EXPECT_EQ(slot.reason, u"not a string");
}

TEST_F(Presets, MissingSlotsAreEmptyWithoutAReason) {
  const std::string before = log_bytes();
  for (const Slot& slot : read_slots()) {
    EXPECT_FALSE(slot.preset);
    EXPECT_EQ(slot.reason, u"");
  }
  EXPECT_EQ(log_bytes(), before);
  // Reading creates no key.
  EXPECT_TRUE(os::subkey_names(std::u16string(settings::key)).empty());
  // The first save is what creates the subkey, and slot 1 still reads as missing after it.
  save_slot(2, Preset{});
  EXPECT_EQ(os::subkey_names(std::u16string(settings::key)),
            std::vector<std::u16string>{u"Presets"});
  EXPECT_FALSE(read_slot(1).preset);
  EXPECT_TRUE(read_slot(2).preset);
  // Numbers outside 1..9 touch nothing.
  save_slot(0, Preset{});
  save_slot(10, Preset{});
  EXPECT_FALSE(read_slot(0).preset);
  EXPECT_FALSE(read_slot(10).preset);
}

// The pattern number gives the measure's written form (3 is 4/4, 5 is 3+2), and the sound name is
// added only if there is one. Volume and subdivision do not show. The last argument stands in for
// a missing preset.
TEST_F(Presets, LabelsShowTheSlotsNumberTempoAndMeasure) {
  EXPECT_EQ(slot_label(3, Preset{132, 3, 1.0, u"", 1, {}}, u"empty"), u"3: 132 4/4");
  EXPECT_EQ(slot_label(3, Preset{132, 3, 1.0, u"Wood", 2, {}}, u"empty"), u"3: 132 4/4 Wood");
  EXPECT_EQ(slot_label(1, Preset{30, 5, 0.0, u"", 1, {}}, u"empty"), u"1: 30 3+2");
  EXPECT_EQ(slot_label(9, std::nullopt, u"leer"), u"9: leer");
}

}  // namespace
}  // namespace metronome::presets
