// Subdivisions and sound-set switching in the beat engine's stream.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "engine_fixture.h"

namespace {

using test_engine::Engine;
using test_engine::numbered_click;

// Subdivision frame i holds 10000 + i + 1, so every sample says which click it comes from.
audio::PCMData subdivision_numbered() {
  audio::PCMData click = numbered_click(1);
  std::uint8_t* p = click.data.writable();
  for (int i = 0; i < BeatEngine::click_frames; ++i) {
    const auto v = static_cast<std::uint16_t>(10000 + i + 1);
    p[2 * i] = static_cast<std::uint8_t>(v);
    p[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  return click;
}

// What frame f (0-based) of a click, `value` in the click, sounds like in a part `length` frames
// long: itself, or faded in the last 2 ms when the part is shorter than the click.
int expected_frame(int value, int f, int length) {
  if (length >= BeatEngine::click_frames) return value;
  const int fade = BeatEngine::shortened_fade_frames;
  if (f < length - fade) return value;
  return static_cast<std::int16_t>(value * ((length - f) * 32768 / (fade + 1)) / 32768);
}

struct Case {
  std::int32_t tempo, n;
  std::vector<std::int32_t> onsets;  // period * k / n, truncated
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.tempo << " BPM, " << c.n; }
};

class Subdivided : public ::testing::TestWithParam<Case> {};

TEST_P(Subdivided, ClicksStartAtPeriodTimesKOverNAndAreShortenedNotDropped) {
  const Case c = GetParam();
  Engine engine(c.tempo, 3);  // "4/4": accent, then normal beats
  engine.set_sound(numbered_click(1), numbered_click(-1), subdivision_numbered());
  engine.set_subdivision(c.n);
  const std::int32_t period = BeatEngine::frames_per_minute / c.tempo;
  for (std::int32_t k = 0; k < c.n; ++k)
    EXPECT_EQ(BeatEngine::subdivision_onset(period, k, c.n), c.onsets[static_cast<std::size_t>(k)]);
  const auto s = engine.pull(period * 2);
  for (int beat = 0; beat < 2; ++beat) {
    for (std::int32_t k = 0; k < c.n; ++k) {
      SCOPED_TRACE("beat " + std::to_string(beat) + " click " + std::to_string(k));
      const int start = beat * period + c.onsets[static_cast<std::size_t>(k)];
      const int next =
          beat * period + (k + 1 < c.n ? c.onsets[static_cast<std::size_t>(k + 1)] : period);
      const int length = std::min(BeatEngine::click_frames, next - start);
      for (int f = 0; f < length; ++f) {
        const int value = k > 0 ? 10000 + f + 1 : beat == 0 ? f + 1 : -(f + 1);
        ASSERT_EQ(s[static_cast<std::size_t>(start + f)], expected_frame(value, f, length))
            << "frame " << f;
      }
      for (int f = start + length; f < next; ++f) ASSERT_EQ(s[static_cast<std::size_t>(f)], 0) << f;
    }
  }
  EXPECT_EQ(engine.state().beat, 2);  // the beat counter runs as without subdivisions
}

INSTANTIATE_TEST_SUITE_P(Tempos, Subdivided,
                         ::testing::Values(Case{30, 2, {0, 44100}}, Case{30, 3, {0, 29400, 58800}},
                                           Case{30, 4, {0, 22050, 44100, 66150}},
                                           Case{97, 2, {0, 13639}}, Case{97, 3, {0, 9092, 18185}},
                                           Case{97, 4, {0, 6819, 13639, 20458}},
                                           Case{240, 2, {0, 5512}}, Case{240, 3, {0, 3675, 7350}},
                                           Case{240, 4, {0, 2756, 5512, 8268}}),
                         [](const auto& p) {
                           return std::to_string(p.param.tempo) + "bpm_" +
                                  std::to_string(p.param.n);
                         });

TEST(Subdivision, IsLimitedAndChangesAtTheNextBeat) {
  Engine engine(240, 0);
  engine.set_subdivision(0);
  EXPECT_EQ(engine.subdivision(), 1);
  engine.set_subdivision(9);
  EXPECT_EQ(engine.subdivision(), 4);
  engine.set_subdivision(1);
  Engine reference(240, 0);
  engine.pull(100);
  engine.set_subdivision(2);  // inside the first beat: this beat stays whole
  const auto rest = engine.pull(11025 - 100 + 5512 + 2);
  const auto want = reference.pull(11025 + 5512 + 1);
  for (int f = 0; f < 11025 - 100; ++f) ASSERT_EQ(rest[f], want[f + 100]) << f;
  EXPECT_EQ(rest[11025 - 100], 1);  // the next beat's click
  // The subdivision click of set_clicks: the normal click, -(i + 1), halved towards zero.
  EXPECT_EQ(rest[11025 - 100 + 5512], 0);
  EXPECT_EQ(rest[11025 - 100 + 5512 + 1], -1);
}

TEST(SoundSwitch, TheSoundingClickFinishesAndTheNextOnsetTakesTheNewSet) {
  for (int at : {1, 2000, 4409, 4410, 20000}) {
    SCOPED_TRACE(at);
    Engine engine(60, 0);  // every beat the accent
    auto s = engine.pull(at);
    engine.set_sound(numbered_click(-1), numbered_click(1), numbered_click(1));
    const auto rest = engine.pull(44100 * 2 - at);
    s.insert(s.end(), rest.begin(), rest.end());
    for (int f = 0; f < 4410; ++f) ASSERT_EQ(s[static_cast<std::size_t>(f)], f + 1) << f;
    for (int f = 4410; f < 44100; ++f) ASSERT_EQ(s[static_cast<std::size_t>(f)], 0) << f;
    for (int f = 0; f < 4410; ++f) ASSERT_EQ(s[static_cast<std::size_t>(44100 + f)], -(f + 1)) << f;
  }
}

TEST(SoundSwitch, SetClicksStillTakesEffectAtOnce) {
  Engine engine(60, 0);
  engine.pull(10);
  engine.set_clicks(numbered_click(-1), numbered_click(1));
  EXPECT_EQ(engine.pull(1)[0], -11);
  // With a third click of its own, as the form sets a stored set before it plays.
  engine.set_clicks(numbered_click(1), numbered_click(-1), subdivision_numbered());
  engine.set_subdivision(2);
  const auto s = engine.pull(44100 - 11 + 22050 + 1);
  EXPECT_EQ(s[44100 - 11], 1);
  EXPECT_EQ(s[44100 - 11 + 22050], 10001);
}

}  // namespace
