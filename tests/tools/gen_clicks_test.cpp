#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "tools/gen_clicks/clicks.h"

namespace {

double rms(const std::vector<std::int16_t>& s, int from, int to) {
  double sum = 0;
  for (int i = from; i < to; ++i) sum += double(s[i]) * s[i];
  return std::sqrt(sum / (to - from));
}

struct Click {
  const char* name;
  std::vector<std::int16_t> (*make)();
};

class Clicks : public ::testing::TestWithParam<Click> {};

TEST_P(Clicks, FitTheCutWithoutClippingOrOffset) {
  std::vector<std::int16_t> s = GetParam().make();
  ASSERT_EQ(s.size(), 4410u);
  int peak = 0;
  long long sum = 0;
  for (std::int16_t v : s) {
    peak = std::max(peak, std::abs(int{v}));
    sum += v;
  }
  EXPECT_LT(peak, 32767 * 9 / 10);
  EXPECT_GT(peak, 32767 / 2);
  EXPECT_LT(std::abs(double(sum) / s.size()), 1.0);  // under one step of DC
  // Nor an offset left in the tail (50..90 ms) by the removal of the mean: a Hann-weighted mean
  // lets a constant through and all but cancels a ringing tone.
  double tail = 0, weights = 0;
  for (int i = 0; i < 1764; ++i) {
    const double w = 0.5 - 0.5 * std::cos(2 * 3.141592653589793 * i / 1764);
    tail += w * s[2205 + i];
    weights += w;
  }
  EXPECT_LT(std::abs(tail / weights), 2.0);
  EXPECT_EQ(s.front(), 0);
  EXPECT_EQ(s.back(), 0);
  EXPECT_LT(rms(s, 4400, 4410), peak / 1000.0);  // faded out: the cut is silent
}

TEST_P(Clicks, BuildPutsTheFileNextToTheExecutables) {
  std::ifstream in(std::string(CLICK_DIR) + "/" + GetParam().name, std::ios::binary);
  ASSERT_TRUE(in) << GetParam().name;
  std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(file, clicks::wav_bytes(GetParam().make()));
  ASSERT_EQ(file.size(), 44u + 8820u);
}

INSTANTIATE_TEST_SUITE_P(Both, Clicks,
                         ::testing::Values(Click{"ding.wav", &clicks::ding},
                                           Click{"chpok.wav", &clicks::chpok}),
                         [](const auto& p) { return std::string(p.param.name).substr(0, 4); });

TEST(Clicks, DingRingsWhereTheKnockHasDied) {
  auto ding = clicks::ding();
  auto chpok = clicks::chpok();
  double d = rms(ding, 1764, 2646) / rms(ding, 0, 441);  // 40..60 ms against the first 10 ms
  double c = rms(chpok, 1764, 2646) / rms(chpok, 0, 441);
  EXPECT_GT(d, 0.2);
  EXPECT_LT(c, 0.01);
}

// Every sound of every shipped set: the build's file is the generator's output (the same bytes at
// every build), and it fits the cut as the default pair does.
TEST(ShippedSets, FilesAreTheGeneratorsAndFitTheCut) {
  ASSERT_GE(clicks::shipped_sets().size(), 4u);
  for (const clicks::SoundSet& set : clicks::shipped_sets()) {
    const struct {
      const char* file;
      std::vector<std::int16_t> (*make)();
    } sounds[] = {{"accent.wav", set.accent},
                  {"normal.wav", set.normal},
                  {"subdivision.wav", set.subdivision}};
    for (const auto& sound : sounds) {
      SCOPED_TRACE(std::string(set.name) + "/" + sound.file);
      const std::vector<std::int16_t> s = sound.make();
      EXPECT_EQ(s, sound.make());  // nothing but the fixed seeds
      std::ifstream in(std::string(CLICK_DIR) + "/sounds/" + set.name + "/" + sound.file,
                       std::ios::binary);
      ASSERT_TRUE(in);
      std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), {});
      EXPECT_EQ(file, clicks::wav_bytes(s));
      ASSERT_EQ(s.size(), 4410u);
      EXPECT_EQ(s.front(), 0);
      EXPECT_EQ(s.back(), 0);
      long long sum = 0;
      for (std::int16_t v : s) sum += v;
      EXPECT_LT(std::abs(double(sum) / s.size()), 1.0);
      const clicks::Measures m = clicks::measure(s);
      EXPECT_LT(m.peak, 0.9);
      EXPECT_GT(m.peak, 0.2);
    }
  }
}

// As a player hears them: the accent stands out (louder, or as loud and brighter), the
// subdivision is the softest, and the dry set has no pitch at all.
TEST(ShippedSets, AccentsStandOutSubdivisionsAreSofterTheDrySetIsUnpitched) {
  for (const clicks::SoundSet& set : clicks::shipped_sets()) {
    SCOPED_TRACE(set.name);
    const clicks::Measures accent = clicks::measure(set.accent());
    const clicks::Measures normal = clicks::measure(set.normal());
    const clicks::Measures sub = clicks::measure(set.subdivision());
    EXPECT_GT(accent.peak, normal.peak * 1.3);
    EXPECT_GT(accent.centroid_hz, normal.centroid_hz);
    EXPECT_LT(sub.peak, normal.peak * 0.7);
    EXPECT_LT(sub.rms_db, normal.rms_db - 3);
    EXPECT_LT(accent.attack_ms, 5.0);
  }
  const clicks::SoundSet& dry = clicks::shipped_sets().front();
  ASSERT_STREQ(dry.name, "Click");
  for (auto make : {dry.accent, dry.normal, dry.subdivision})
    EXPECT_LT(clicks::measure(make()).peak_share, 0.01);       // no 10 Hz band stands out
  EXPECT_GT(clicks::measure(clicks::ding()).peak_share, 0.5);  // the pitched bell, for scale
}

TEST(Clicks, WavHeaderDescribesMono16Bit44100) {
  std::vector<std::uint8_t> b = clicks::wav_bytes(std::vector<std::int16_t>(3, 0));
  std::vector<std::uint8_t> want = {
      'R',  'I',  'F',  'F', 42,  0,   0,   0,                 // RIFF size: 36 + data
      'W',  'A',  'V',  'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,  // format chunk of 16 bytes
      1,    0,                                                 // PCM
      1,    0,                                                 // mono
      0x44, 0xAC, 0,    0,                                     // 44100 Hz
      0x88, 0x58, 0x01, 0,                                     // 88200 bytes per second
      2,    0,                                                 // block alignment
      16,   0,                                                 // bits per sample
      'd',  'a',  't',  'a', 6,   0,   0,   0,   0,  0, 0, 0, 0, 0};
  EXPECT_EQ(b, want);
}

}  // namespace
