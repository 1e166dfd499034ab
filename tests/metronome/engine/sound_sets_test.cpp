// The sound sets: the shipped ones as the build wrote them, and the user's, refused with a reason
// when a file breaks a rule.
#include "metronome/engine/sound_sets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "engine_fixture.h"
#include "metronome/engine/click.h"
#include "platform/storage/folders.h"
#include "tests/support/temp_dir.h"
#include "tools/gen_clicks/clicks.h"

namespace {

using metronome::SoundProblem;
using metronome::SoundSet;
namespace fs = std::filesystem;

// Keeps only the low byte of each UTF-16 unit, which is enough for the ASCII names and reasons
// compared here.
std::string narrow(const std::u16string& s) {
  return std::string(s.begin(), s.end());
}

std::vector<std::int16_t> samples(const audio::PCMData& click) {
  return test_engine::samples(click);
}

// The program's folder is the build's, the user's folder a fresh one.
class SoundSets : public ::testing::Test {
 protected:
  // Both folders are redirected before any listing, so each test sees the build's shipped sets and
  // only the user sets it writes itself.
  void SetUp() override {
    platform::override_module_path(std::string(CLICK_DIR) + "/metronome");
    platform::override_folder(platform::Folder::windows, user.path());
  }
  // The overrides are set through free functions and do not end with the fixture object, so they
  // are replaced here before a later test runs.
  void TearDown() override {
    platform::override_module_path("");
    platform::override_folder(platform::Folder::windows, "");
  }
  // Matches on the user flag as well as the name, because a user's folder may bear a shipped set's
  // name, as "Click" does below. The pointer leads into `sets` and is good only while that vector
  // lives unchanged; nullptr means no match.
  const SoundSet* find(const std::vector<SoundSet>& sets, const std::u16string& name,
                       bool is_user) {
    for (const SoundSet& s : sets)
      if (s.name == name && s.user == is_user) return &s;
    return nullptr;
  }
  // May be called repeatedly for one set: create_directories accepts a folder that already exists,
  // so each call just adds a file.
  void write(const std::string& set, const std::string& file, const std::string& bytes) {
    fs::create_directories(user / ("sounds/" + set));
    test_support::write_file(user / ("sounds/" + set + "/" + file), bytes);
  }

  test_support::TempDir user;
};

// Low byte first, as RIFF wants: 44100 is 0xAC44 and gives 44 AC. The braces build a string of
// exactly two characters, so zero bytes are kept.
std::string le16(int v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}
// The low half goes first, so 44100 becomes 44 AC 00 00.
std::string le32(std::uint32_t v) {
  return le16(static_cast<int>(v & 0xFFFF)) + le16(static_cast<int>(v >> 16));
}

// A WAV file: the header as given, a data chunk declaring `declared` bytes and holding `held`.
std::string wav(int tag, int channels, int bits, std::uint32_t rate, std::uint32_t declared,
                std::uint32_t held) {
  // Bytes per frame over all channels: 2 for 16-bit mono, 4 for 16-bit stereo.
  const int align = channels * bits / 8;
  // The header comes to 44 bytes: 12 for RIFF and WAVE, 24 for the fmt chunk and 8 for the data
  // chunk's head. The RIFF size leaves out its own first 8 bytes, hence 36 + declared.
  std::string b = "RIFF" + le32(36 + declared) + "WAVE" + "fmt " + le32(16) + le16(tag) +
                  le16(channels) + le32(rate) + le32(rate * static_cast<std::uint32_t>(align)) +
                  le16(align) + le16(bits) + "data" + le32(declared);
  // Bytes run 0 to 6 and repeat, so the sound is not silent and is the same in every run.
  for (std::uint32_t i = 0; i < held; ++i) b.push_back(static_cast<char>(i % 7));
  return b;
}

// 8820 bytes are 4410 mono 16-bit samples, a tenth of a second; with the header the file has 8864
// bytes.
const std::string kGood = wav(1, 1, 16, 44100, 8820, 8820);

TEST_F(SoundSets, TheShippedSetsAreWhatTheGeneratorMakes) {
  const std::vector<SoundSet> sets = metronome::list_sound_sets();
  // An assertion rather than an expectation, since the lines below index the first set.
  ASSERT_GE(sets.size(), 5u);
  EXPECT_EQ(sets[0].name, u"Classic");
  EXPECT_TRUE(sets[0].usable());
  EXPECT_EQ(samples(sets[0].accent), clicks::ding());
  EXPECT_EQ(samples(sets[0].normal), clicks::chpok());
  EXPECT_EQ(samples(sets[0].subdivision), samples(softer_click(sets[0].normal)));
  for (const clicks::SoundSet& shipped : clicks::shipped_sets()) {
    SCOPED_TRACE(shipped.name);
    const std::string n = shipped.name;
    // Looked up by name, so the order of the shipped sets after the first does not matter.
    const SoundSet* set = find(sets, std::u16string(n.begin(), n.end()), false);
    ASSERT_NE(set, nullptr);
    EXPECT_TRUE(set->usable()) << narrow(set->detail);
    EXPECT_EQ(samples(set->accent), shipped.accent());
    EXPECT_EQ(samples(set->normal), shipped.normal());
    EXPECT_EQ(samples(set->subdivision), shipped.subdivision());
  }
}

TEST_F(SoundSets, AUserSetThatBreaksARuleIsListedWithItsReasonAndNotOffered) {
  std::string truncated = kGood;
  // The header still declares 8820 bytes while only 5000 follow it.
  truncated.resize(44 + 5000);
  // Differs from kGood in the format tag alone, so the tag must be what gets it refused.
  std::string extensible = wav(0xFFFE, 1, 16, 44100, 8820, 8820);
  struct Case {
    const char* set;
    std::string accent, normal;
    SoundProblem problem;
    const char* file;
  } cases[] = {
      {"NoNormal", kGood, "", SoundProblem::kMissing, "normal.wav"},
      {"Truncated", kGood, truncated, SoundProblem::kTruncated, "normal.wav"},
      {"HeaderOnly", kGood.substr(0, 30), kGood, SoundProblem::kTruncated, "accent.wav"},
      {"Extensible", extensible, kGood, SoundProblem::kExtensible, "accent.wav"},
      {"Compressed", wav(2, 1, 16, 44100, 8820, 8820), kGood, SoundProblem::kNotPcm, "accent.wav"},
      {"Stereo", kGood, wav(1, 2, 16, 44100, 8820, 8820), SoundProblem::kFormat, "normal.wav"},
      {"Slow", wav(1, 1, 16, 22050, 8820, 8820), kGood, SoundProblem::kFormat, "accent.wav"},
      {"Empty", wav(1, 1, 16, 44100, 0, 0), kGood, SoundProblem::kEmpty, "accent.wav"},
      {"Text", "just some words, not a sound", kGood, SoundProblem::kNotWav, "accent.wav"},
      {"Click", kGood, kGood, SoundProblem::kNameTaken, ""},  // a shipped set's name
  };
  for (const Case& c : cases) {
    write(c.set, "accent.wav", c.accent);
    // NoNormal has no text for this file, so it is left unwritten and the set is found incomplete.
    if (!c.normal.empty()) write(c.set, "normal.wav", c.normal);
  }
  const std::vector<SoundSet> sets = metronome::list_sound_sets();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    const std::string n = c.set;
    const SoundSet* set = find(sets, std::u16string(n.begin(), n.end()), true);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->problem, c.problem) << narrow(set->detail);
    EXPECT_EQ(narrow(set->problem_file), c.file);
    EXPECT_FALSE(set->detail.empty());
    // The lookup answers with a shipped set instead, for "Click" as for the names no shipped set
    // has.
    EXPECT_FALSE(metronome::find_sound_set(sets, set->name).user);  // never offered
  }
  // Not checked for null, as the loop has already asserted that this set is listed.
  const SoundSet* truncated_set = find(sets, u"Truncated", true);
  EXPECT_EQ(narrow(truncated_set->detail),
            "normal.wav is cut short: its data chunk needs 8864 bytes, the file has 5044");
}

TEST_F(SoundSets, AUserSetPlaysItsFilesAndMakesASofterThirdWhenItHasNone) {
  std::string loud = kGood, other = kGood;
  // Starts past the 44-byte header. Two bytes of 0x40 make each sample 0x4040, a constant that
  // kGood's pattern cannot be mistaken for.
  for (std::size_t i = 44; i < loud.size(); ++i) loud[i] = 0x40;
  write("Mine", "accent.wav", loud);
  write("Mine", "normal.wav", other);
  write("Three", "accent.wav", kGood);
  write("Three", "normal.wav", kGood);
  write("Three", "subdivision.wav", loud);
  const std::vector<SoundSet> sets = metronome::list_sound_sets();
  const SoundSet& mine = metronome::find_sound_set(sets, u"Mine");
  // An unknown name yields Classic, so without this stop the checks below could run on the wrong
  // set.
  ASSERT_EQ(mine.name, u"Mine");
  EXPECT_TRUE(mine.user);
  EXPECT_EQ(samples(mine.accent), std::vector<std::int16_t>(4410, 0x4040));
  // The third click is derived from the normal one, not from the loud accent.
  EXPECT_EQ(samples(mine.subdivision), samples(softer_click(mine.normal)));
  const SoundSet& three = metronome::find_sound_set(sets, u"Three");
  // The normal click here is kGood, so constant samples prove that the set's own file was used.
  EXPECT_EQ(samples(three.subdivision), std::vector<std::int16_t>(4410, 0x4040));
  // The user's sets come after the shipped ones.
  EXPECT_EQ(sets.back().name, u"Three");
  EXPECT_EQ(metronome::find_sound_set(sets, u"Nothing like it").name, u"Classic");
  EXPECT_EQ(metronome::find_sound_set(sets, u"").name, u"Classic");
}

}  // namespace
