// Practice programs on the engine's stream: every change on a measure's first frame, exact
// periods, silent measures, a softer count-in, and the plain stream when no tool is on.
#include "metronome/engine/practice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/os/registry.h"
#include "metronome/engine/settings.h"
#include "tests/support/temp_dir.h"

namespace metronome {
namespace {

// A click of one constant level, so an onset is the first non-zero frame after silence.
audio::PCMData level_click(std::int16_t level) {
  audio::PCMData c(liba::SharedBuffer(BeatEngine::click_bytes), 1, 16, BeatEngine::sample_rate);
  std::uint8_t* p = c.data.writable();
  for (std::int32_t i = 0; i < BeatEngine::click_frames; ++i) {
    p[2 * i] = static_cast<std::uint8_t>(level & 0xFF);
    p[2 * i + 1] = static_cast<std::uint8_t>((level >> 8) & 0xFF);
  }
  return c;
}

struct Onset {
  std::int64_t frame;
  std::int16_t level;
};

// Pulls `frames` frames in blocks of odd sizes, as no player would, and lists the click onsets.
std::vector<Onset> onsets(BeatEngine& engine, std::int64_t frames,
                          std::vector<std::int16_t>* all = nullptr) {
  std::vector<std::int16_t> samples;
  const int blocks[] = {4096, 1, 999, 12345, 7};
  for (std::size_t k = 0; static_cast<std::int64_t>(samples.size()) < frames; ++k) {
    const audio::PCMData d = engine.get_data(blocks[k % 5]);
    EXPECT_EQ(d.frames(), blocks[k % 5]);
    const std::size_t at = samples.size();
    samples.resize(at + static_cast<std::size_t>(d.frames()));
    std::memcpy(samples.data() + at, d.data.data(), d.data.length());
  }
  std::vector<Onset> out;
  for (std::size_t i = 0; i < samples.size(); ++i)
    if (samples[i] && (i == 0 || !samples[i - 1]))
      out.push_back({static_cast<std::int64_t>(i), samples[i]});
  if (all) *all = samples;
  return out;
}

constexpr std::int16_t kAccent = 20000, kNormal = 10000, kSoft = 4000;

struct Practice : ::testing::Test {
  PracticeBeatEngine engine;
  void SetUp() override {
    engine.set_clicks(level_click(kAccent), level_click(kNormal));
    engine.set_count_in_click(count_in_click(level_click(kNormal)));
    engine.with_lock([](BeatEngine::Words w) {
      w.tempo = 100;
      w.pattern = 3;  // 4/4
      return 0;
    });
  }
};

TEST_F(Practice, TrainerStepsOnFirstBeatsThenHolds) {
  PracticeSettings s;
  s.trainer = true;  // 100 to 120 by 5 every 2 measures
  engine.start_practice(s);
  const auto o = onsets(engine, 12 * 4 * 26460);
  ASSERT_GE(o.size(), 48u);
  const std::int64_t want[] = {26460, 26460, 25200, 25200, 24054, 24054,
                               23008, 23008, 22050, 22050, 22050, 22050};
  for (std::size_t m = 0; m < 11; ++m) {
    EXPECT_EQ(o[m * 4].level, kAccent) << "measure " << m + 1 << " starts with its accent";
    for (std::size_t b = 0; b < 4; ++b)
      EXPECT_EQ(o[m * 4 + b + 1].frame - o[m * 4 + b].frame, want[m]) << m + 1 << ":" << b + 1;
  }
  EXPECT_EQ(o[0].frame, 0);
}

TEST_F(Practice, TrainerClimbsDownWhenTheTargetIsBelow) {
  PracticeSettings s;
  s.trainer = true;
  s.trainer_start = 120;
  s.trainer_target = 111;
  s.trainer_step = 10;
  s.trainer_every = 1;
  engine.start_practice(s);
  const auto o = onsets(engine, 5 * 4 * 23840);
  ASSERT_GE(o.size(), 13u);
  EXPECT_EQ(o[1].frame - o[0].frame, 22050);  // 120
  EXPECT_EQ(o[5].frame - o[4].frame, 23837);  // 111: the step stops at the target
  EXPECT_EQ(o[9].frame - o[8].frame, 23837);
}

TEST_F(Practice, GapSilencesEveryThirdMeasureAndCountInComesFirstSofter) {
  PracticeSettings s;
  s.gap = true;  // 2 played, 1 silent
  s.count_in = 1;
  engine.start_practice(s);
  const auto o = onsets(engine, 11 * 4 * 26460);
  const std::int64_t measure = 4 * 26460;
  // The count-in: four soft clicks, none an accent, before the program's first accent.
  ASSERT_GE(o.size(), 4u);
  for (int b = 0; b < 4; ++b) {
    EXPECT_EQ(o[static_cast<std::size_t>(b)].frame, b * 26460);
    EXPECT_EQ(o[static_cast<std::size_t>(b)].level, kSoft);
  }
  // Then measures 1, 2 sound, 3 is silent, 4, 5 sound, 6 silent, ...
  std::vector<std::int64_t> sounding;
  for (const Onset& x : o)
    if (x.frame >= measure && x.frame < 11 * measure && x.frame % measure == 0)
      sounding.push_back(x.frame / measure);
  EXPECT_EQ(sounding, (std::vector<std::int64_t>{1, 2, 4, 5, 7, 8, 10}));
  for (const Onset& x : o) {
    if (x.frame >= measure) {
      EXPECT_NE(x.level, kSoft);
    }
  }
}

TEST_F(Practice, NoProgramIsThePlainEngineByteForByte) {
  BeatEngine plain;
  plain.set_clicks(level_click(kAccent), level_click(kNormal));
  plain.with_lock([](BeatEngine::Words w) {
    w.tempo = 100;
    w.pattern = 3;
    return 0;
  });
  engine.start_practice(PracticeSettings{});  // every tool off
  for (int n : {4096, 1, 4409, 30000}) {
    const audio::PCMData a = engine.get_data(n), b = plain.get_data(n);
    ASSERT_EQ(a.data.length(), b.data.length());
    EXPECT_EQ(std::memcmp(a.data.data(), b.data.data(), a.data.length()), 0) << n;
  }
}

TEST(PracticeRules, StoredChoicesAreLimitedToWhatIsOffered) {
  PracticeSettings s;
  s.trainer_start = 10;
  s.trainer_target = 999;
  s.trainer_step = 7;
  s.trainer_every = 0;
  s.gap_play = 100;
  s.gap_silent = 3;
  s.count_in = -4;
  const PracticeSettings l = limit_practice(s);
  EXPECT_EQ(l.trainer_start, 30);
  EXPECT_EQ(l.trainer_target, 240);
  EXPECT_EQ(l.trainer_step, 5);
  EXPECT_EQ(l.trainer_every, 1);
  EXPECT_EQ(l.gap_play, 8);
  EXPECT_EQ(l.gap_silent, 2);
  EXPECT_EQ(l.count_in, 0);
  PracticeSettings on;
  on.start_on_one = true;
  EXPECT_TRUE(on.restarts());
  EXPECT_FALSE(on.program());
  on.start_on_one = false;
  on.count_in = 2;
  EXPECT_TRUE(on.restarts());
}

TEST(PracticeRules, FramesToTheNextMeasure) {
  std::int32_t tempo = 120, pattern = 3;
  struct Case {
    std::int32_t phase, beat;
    std::int64_t want;
  } cases[] = {
      {0, 0, 0},                    // a measure starts now
      {22050, 4, 0},                // the last beat's silence just ended
      {100, 0, 4 * 22050 - 100},    // inside the first click (the beat counts on at its end)
      {100, 1, 3 * 22050 - 100},    // inside the second
      {4410, 1, 4 * 22050 - 4410},  // the first click just ended
      {0, 3, 22050},                // the last beat's click about to start
  };
  for (const Case& c : cases) {
    std::int32_t phase = c.phase, beat = c.beat;
    EXPECT_EQ(frames_to_measure(BeatEngine::Words{tempo, pattern, phase, beat}, 4410), c.want)
        << c.phase << "/" << c.beat;
  }
  // Four subdivisions at 240 BPM cut the beat's click to 2756 frames: the beat counts on there.
  tempo = 240;
  std::int32_t phase = 3000, beat = 1;
  EXPECT_EQ(frames_to_measure(BeatEngine::Words{tempo, pattern, phase, beat}, 2756),
            4 * 11025 - 3000);
}

TEST(PracticeSettingsStore, RoundTripsAndLimitsWhatIsStored) {
  test_support::Sandbox sandbox;
  EXPECT_EQ(settings::read_practice(), PracticeSettings{});  // nothing stored: the defaults
  PracticeSettings s;
  s.trainer = true;
  s.trainer_start = 90;
  s.trainer_target = 60;
  s.trainer_step = 2;
  s.trainer_every = 8;
  s.gap = true;
  s.gap_play = 4;
  s.gap_silent = 8;
  s.count_in = 2;
  s.start_on_one = true;
  settings::save_practice(s);
  EXPECT_EQ(settings::read_practice(), s);
  const std::u16string key(settings::practice_key);
  ASSERT_TRUE(os::write_dword(key, u"TrainerTarget", 1000));
  ASSERT_TRUE(os::write_dword(key, u"CountIn", 9));
  const PracticeSettings l = settings::read_practice();
  EXPECT_EQ(l.trainer_target, 240);
  EXPECT_EQ(l.count_in, 2);
  settings::save_practice_day({20261225, 3600});
  EXPECT_EQ(settings::read_practice_day().day, 20261225u);
  EXPECT_EQ(settings::read_practice_day().seconds, 3600u);
}

}  // namespace
}  // namespace metronome
