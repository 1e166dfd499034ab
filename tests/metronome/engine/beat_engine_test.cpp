/*
 * Pulls frames from the engine and compares them, sample by sample, with the stream that its
 * tempo, pattern, phase and beat call for. The test clicks are numbered: frame i of an accent is i
 * + 1 and of a normal click -(i + 1), so one sample tells which click is playing and how far into
 * it the stream is. Tests place the state with set or change it through with_lock, and each pull
 * carries on from where the last one stopped. The beat moves on when a click ends, not when the
 * next begins, which many of the expected values depend on. The last tests read the record of
 * onsets that the same pulls leave behind.
 */
#include "metronome/engine/beat_engine.h"

#include <gtest/gtest.h>

#include <string>

#include "engine_fixture.h"
#include "metronome/engine/patterns.h"

namespace {

using test_engine::Engine;
using test_engine::numbered_click;

constexpr int kClick = BeatEngine::click_frames;

// Checks that `s[from, from + 4410)` is the accent (sign 1) or normal (sign -1) click from its
// first frame, and returns a description of the first mismatch.
std::string click_at(const std::vector<std::int16_t>& s, std::size_t from, int sign,
                     int first_frame = 0, int frames = kClick) {
  // first_frame lets the check start inside a click: with 4000 the first sample wanted is 4001.
  // at() throws if the stream is too short, so a missing tail cannot pass. An empty result means a
  // match.
  for (int i = 0; i < frames; ++i) {
    const int want = sign * (first_frame + i + 1);
    if (s.at(from + i) != want)
      return "frame " + std::to_string(from + i) + " is " + std::to_string(s[from + i]) +
             ", want " + std::to_string(want);
  }
  return "";
}

// The range is half open, so a click may start at `to` itself.
std::string silence(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i)
    if (s.at(i) != 0) return "frame " + std::to_string(i) + " is " + std::to_string(s[i]);
  return "";
}

TEST(BeatEngine, BeatIsAClickThenSilenceUpToThePeriod) {
  struct Case {
    int tempo, period;
  } cases[] = {{60, 44100}, {240, 11025}, {30, 88200}, {41, 64536}};
  // The period is 44100 * 60 / tempo with the fraction dropped: 2646000 / 41 = 64536.58 gives
  // 64536. Checking two periods in a row shows that the lost fraction is not made up for later.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tempo);
    Engine engine(c.tempo, 0);
    const auto s = engine.pull(2 * c.period + kClick);
    EXPECT_EQ(click_at(s, 0, 1), "");
    EXPECT_EQ(silence(s, kClick, c.period), "");
    EXPECT_EQ(click_at(s, c.period, 1), "");
    EXPECT_EQ(silence(s, c.period + kClick, 2 * c.period), "");
    EXPECT_EQ(click_at(s, 2 * c.period, 1), "");
  }
}

TEST(BeatEngine, BlockSizesDoNotChangeTheStream) {
  Engine whole(240, 5);
  const auto expected = whole.pull(60000);
  // The sizes include single frames, exactly one click (4410) and exactly one period (11025),
  // where a block's edge falls on an edge of the stream.
  for (int block : {1, 5, 1000, 4096, 4410, 11025}) {
    SCOPED_TRACE(block);
    Engine engine(240, 5);
    std::vector<std::int16_t> got;
    while (got.size() < expected.size()) {
      // The last block is cut short so that the total matches the reference exactly.
      const int n = std::min<int>(block, static_cast<int>(expected.size() - got.size()));
      const auto part = engine.pull(n);
      ASSERT_EQ(part.size(), static_cast<std::size_t>(n));
      got.insert(got.end(), part.begin(), part.end());
    }
    EXPECT_EQ(got, expected);
  }
}

TEST(BeatEngine, PatternsAccentTheirBeats) {
  struct Case {
    const char16_t* name;
    const char* clicks;  // A = accent, n = normal, for the first clicks from beat 0
  } cases[] = {
      {u"-1-", "AAAA"},         {u"2/4", "AnAn"},           {u"3/4", "AnnAnn"},
      {u"4/4", "AnnnAnnn"},     {u"5/8", "AnnnnAnnnn"},     {u"3+2", "AnAnnAnAnn"},
      {u"6/8", "AnnnnnAnnnnn"}, {u"7/8", "AnnnnnnAnnnnnn"},
  };
  for (const Case& c : cases) {
    const std::int32_t pattern = metronome::pattern_index(c.name);
    ASSERT_GE(pattern, 0);
    Engine engine(240, pattern);
    const std::string order = c.clicks;
    const auto s = engine.pull(static_cast<int>(order.size()) * 11025);
    std::string got;
    for (std::size_t k = 0; k < order.size(); ++k) {
      // Each letter covers one period, so sample k * 11025 must be the first frame of click k. Any
      // other value, such as silence or a later frame, becomes '?' and fails the comparison.
      const int first = s[k * 11025];
      got += first == 1 ? 'A' : first == -1 ? 'n' : '?';
    }
    EXPECT_EQ(got, order) << std::string(c.name, c.name + 3);
  }
}

TEST(BeatEngine, CallFromPhase4000EndsTheClickAndRunsIntoSilence) {
  Engine engine(60, 3);
  // 4410 - 4000 = 410 frames of the click remain. The phase then runs on to 4000 + 4096 = 8096,
  // and the beat is already 1 because the click ended within this block.
  engine.set(60, 3, 4000, 0);
  const auto s = engine.pull(4096);
  ASSERT_EQ(s.size(), 4096u);
  EXPECT_EQ(click_at(s, 0, 1, 4000, 410), "");
  EXPECT_EQ(silence(s, 410, 4096), "");
  const auto st = engine.state();
  EXPECT_EQ(st.phase, 8096);
  EXPECT_EQ(st.beat, 1);
}

TEST(BeatEngine, ZeroFramesGiveAnEmptyBlockWithTheFormat) {
  // A count of zero or below must leave the phase and beat alone, so an empty request cannot shift
  // the rhythm.
  for (int frames : {0, -5}) {
    Engine engine(60, 3);
    engine.set(60, 3, 123, 2);
    const audio::PCMData block = engine.get_data(frames);
    EXPECT_EQ(block.data.length(), 0u);
    EXPECT_EQ(block.channels, 1);
    EXPECT_EQ(block.bits_per_sample, 16);
    EXPECT_EQ(block.samples_per_second, 44100);
    const auto st = engine.state();
    EXPECT_EQ(st.phase, 123);
    EXPECT_EQ(st.beat, 2);
  }
}

TEST(BeatEngine, BlocksHaveTheEngineFormat) {
  Engine engine;
  const audio::PCMData block = engine.get_data(4096);
  EXPECT_EQ(block.frames(), 4096);
  EXPECT_EQ(block.channels, 1);
  EXPECT_EQ(block.bits_per_sample, 16);
  EXPECT_EQ(block.samples_per_second, 44100);
}

TEST(BeatEngine, SwitchTo24InTheSilenceAfterTheThirdClickAccentsTheNext) {
  Engine engine(240, metronome::pattern_index(u"4/4"));
  // The third click ended 4410 frames into its period, so the beat already names the fourth click,
  // 3.
  engine.pull(2 * 11025 + 5000);  // in the silence after the third click
  EXPECT_EQ(engine.state().beat, 3);
  // Words is passed by value, yet a write through it reaches the engine, because its members refer
  // to the engine's own state.
  engine.with_lock([](BeatEngine::Words w) { w.pattern = metronome::pattern_index(u"2/4"); });
  const auto s = engine.pull(11025 - 5000 + kClick);
  EXPECT_EQ(silence(s, 0, 11025 - 5000), "");
  EXPECT_EQ(click_at(s, 11025 - 5000, 1), "");  // beat 3 is not below 2: reset, accented
  // The pull ends exactly with the click's last frame, and that is enough to move the beat from 0
  // to 1.
  EXPECT_EQ(engine.state().beat, 1);
}

TEST(BeatEngine, SwitchDuringAClickTakesTheRestFromTheNewPatternsClick) {
  Engine engine(240, metronome::pattern_index(u"4/4"));
  engine.set(240, metronome::pattern_index(u"4/4"), 2000, 1);  // inside a normal click
  EXPECT_EQ(engine.pull(1).at(0), -2001);
  engine.with_lock([](BeatEngine::Words w) { w.pattern = 0; });  // "-1-": beat 1 resets to 0
  // The new pattern takes over within the click at the same frame: after -2001 comes 2002 from the
  // accent, with no restart from 1.
  const auto s = engine.pull(kClick - 2001);
  EXPECT_EQ(click_at(s, 0, 1, 2001, kClick - 2001), "");
}

TEST(BeatEngine, RaisingTheTempoBelowThePhaseWrapsIt) {
  Engine engine(60, 3);
  engine.set(60, 3, 20000, 1);
  engine.with_lock([](BeatEngine::Words w) { w.tempo = 240; });
  // The new period is 11025, so phase 20000 becomes 20000 - 11025 = 8975, leaving 2050 silent
  // frames. Wrapping does not advance the beat: it is still 1, so a normal click follows.
  const auto s = engine.pull(11025 - 8975 + kClick);
  EXPECT_EQ(silence(s, 0, 11025 - 8975), "");  // continues at 8975, in the silence
  EXPECT_EQ(click_at(s, 11025 - 8975, -1), "");
}

TEST(BeatEngine, TempoChangeTakesEffectAtTheNextCall) {
  Engine engine(240, 0);
  engine.pull(5000);
  engine.with_lock([](BeatEngine::Words w) { w.tempo = 60; });  // the beat gets longer
  // The phase is kept in frames and not scaled to the new tempo: 5000 frames are done, so 44100 -
  // 5000 remain before the next click.
  const auto s = engine.pull(44100 - 5000 + 1);
  EXPECT_EQ(silence(s, 0, 44100 - 5000), "");
  EXPECT_EQ(s.back(), 1);
}

TEST(BeatEngine, NegativePhaseWrapsFromTheTop) {
  Engine engine(240, 0);
  // -100 means 100 frames before the next click, the same place as phase 10925 of the 11025-frame
  // period.
  engine.set(240, 0, -100, 0);
  const auto s = engine.pull(100 + kClick);
  EXPECT_EQ(silence(s, 0, 100), "");
  EXPECT_EQ(click_at(s, 100, 1), "");
}

TEST(BeatEngine, PhaseMovedPastTheClickSkipsTheBeatIncrement) {
  Engine engine(240, metronome::pattern_index(u"4/4"));
  engine.pull(1000);
  // The phase goes from 1000 to 6000, past the click's end at 4410. That end is never played, so
  // the beat stays 0 and the next click is the accent again.
  engine.with_lock([](BeatEngine::Words w) { w.phase += 5000; });  // a tap, mid-click
  const auto s = engine.pull(11025 - 6000 + 11025 + 1);
  EXPECT_EQ(silence(s, 0, 11025 - 6000), "");
  EXPECT_EQ(click_at(s, 11025 - 6000, 1), "");  // beat 0 again: the accent
  EXPECT_EQ(s.back(), -1);                      // then beat 1
}

TEST(BeatEngine, ClicksOfAnotherLengthAreCutOrPadded) {
  Engine engine(240, 0);
  // The accent has 2000 frames, so the rest of its 4410 must come out as silence.
  engine.set_clicks(numbered_click(1, 2000), numbered_click(-1, 9000));
  const auto s = engine.pull(kClick);
  EXPECT_EQ(click_at(s, 0, 1, 0, 2000), "");
  EXPECT_EQ(silence(s, 2000, kClick), "");
}

TEST(BeatEngine, DefaultEngineIsSilentAtSixtyFromTheStart) {
  BeatEngine engine;
  // The values are copied into a vector while the lock is held, so nothing refers to the engine's
  // state afterwards.
  const auto st = engine.with_lock([](BeatEngine::Words w) {
    return std::vector<int>{w.tempo, w.pattern, w.phase, w.beat};
  });
  EXPECT_EQ(st, (std::vector<int>{60, 0, 0, 0}));
  const auto s = test_engine::samples(engine.get_data(100));
  EXPECT_EQ(silence(s, 0, 100), "");
}

// The record of recent beats: each click's first frame in the stream, its beat and measure, in
// any block sizes, across a pattern change, a tap's phase move and a long run (the ring keeps
// the newest).
std::vector<BeatEngine::BeatOnset> onsets(BeatEngine& engine) {
  // Only the first `count` entries are filled. They run from oldest to newest, so back() is the
  // latest beat.
  const BeatEngine::BeatRecord r = engine.beat_record();
  return {r.onsets.begin(), r.onsets.begin() + r.count};
}

TEST(BeatEngine, RecordsEachBeatsOnsetFrameAndPlaceInTheMeasure) {
  Engine engine(240, metronome::pattern_index(u"3+2"));
  // This makes 34 pulls, 34000 frames in all, which takes in the onsets at 0, 11025, 22050 and
  // 33075.
  for (int i = 0; i < 3 * 11025 + 1; i += 1000) engine.pull(1000);
  EXPECT_EQ(engine.beat_record().produced, 34000);
  auto got = onsets(engine);
  ASSERT_EQ(got.size(), 4u);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(got[k].frame, k * 11025);
    EXPECT_EQ(got[k].beat, k);
    EXPECT_EQ(got[k].beats, 5);
    // Read as bits, the accents on beats 0 and 2 give 1 + 4 = 5; that it equals the beat count is
    // chance.
    EXPECT_EQ(got[k].accents, 5);
    EXPECT_EQ(got[k].period, 11025);
  }
  // 4/4 from the next beat on: beat 4 is past its end, so the measure starts again.
  engine.with_lock([](BeatEngine::Words w) { w.pattern = metronome::pattern_index(u"4/4"); });
  engine.pull(4 * 11025 - 34000 + 1);
  got = onsets(engine);
  EXPECT_EQ(got.back().frame, 4 * 11025);
  EXPECT_EQ(got.back().beat, 0);
  EXPECT_EQ(got.back().beats, 4);
  // A tap moves the phase into the next click's middle: its onset is where it would have begun.
  engine.pull(5000);
  // A phase 100 past the period wraps to 100, so the one frame pulled is the click's frame 100.
  // The recorded onset lies 100 frames before it, at a point where the stream was in fact silent.
  engine.with_lock([](BeatEngine::Words w) { w.phase = 11025 + 100; });
  engine.pull(1);
  EXPECT_EQ(onsets(engine).back().frame, engine.beat_record().produced - 1 - 100);
  EXPECT_EQ(onsets(engine).back().beat, 1);
  // Twenty more beats overrun the ring. Even spacing then shows that the older entries, with the
  // short gap the tap caused, were the ones dropped.
  for (int i = 0; i < 20; ++i) engine.pull(11025);
  got = onsets(engine);
  ASSERT_EQ(got.size(), static_cast<std::size_t>(BeatEngine::onset_capacity));
  for (std::size_t i = 1; i < got.size(); ++i) EXPECT_EQ(got[i].frame - got[i - 1].frame, 11025);
}

TEST(BeatEngine, RecordsTheRepeatedBeatAfterAPhaseMovedPastTheClick) {
  // A phase moved past the click skips the increment: the next click is beat 0 again.
  Engine engine(240, metronome::pattern_index(u"4/4"));
  engine.pull(1000);
  engine.with_lock([](BeatEngine::Words w) { w.phase += 5000; });
  engine.pull(11025 - 6000 + 1);
  const auto got = onsets(engine);
  ASSERT_EQ(got.size(), 2u);
  // Onsets count the frames produced, not the phase: 1000 + 5025 = 6025, although the phase had
  // jumped ahead by 5000.
  EXPECT_EQ(got[1].frame, 1000 + 11025 - 6000);
  EXPECT_EQ(got[1].beat, 0);
}

TEST(BeatEngine, RecordsOnlyTheBeatsNotTheirSubdivisions) {
  Engine engine(240, metronome::pattern_index(u"4/4"));
  engine.set_subdivision(3);
  for (int i = 0; i < 4; ++i) engine.pull(11025);
  const auto got = onsets(engine);
  // Four periods give four records; counting the subdivisions would give more, at frames between
  // the beats.
  ASSERT_EQ(got.size(), 4u);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(got[k].frame, k * 11025);
    EXPECT_EQ(got[k].beat, k);
  }
}

}  // namespace
