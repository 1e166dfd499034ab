// The arithmetic that puts the engine on the session's timeline: octave folding, the engine's
// place for a beat, and steering without cutting a click.
#include "metronome/app/link_sync.h"

#include <gtest/gtest.h>

namespace {

using metronome::EnginePlace;

TEST(LinkSync, FoldsSessionTemposIntoTheRangeByOctaves) {
  struct Case {
    double session, fold;
  } cases[] = {{120, 1}, {30, 1}, {240, 1}, {300, 0.5}, {999, 0.125}, {20, 2}, {7, 8}, {0, 1}};
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(metronome::link_fold(c.session), c.fold) << c.session;
}

TEST(LinkSync, EnginePlaceOfABeat) {
  // 120 BPM: a beat is 22050 frames.
  struct Case {
    double beat;
    std::int32_t beats, want_beat, want_phase;
  } cases[] = {
      {0, 4, 0, 0},        {1.5, 4, 1, 11025}, {4.25, 4, 0, 5512},
      {-0.5, 4, 3, 11025}, {7.0, 3, 1, 0},     {3.9999999999, 4, 3, 22049},
  };
  for (const Case& c : cases) {
    const EnginePlace p = metronome::engine_place(c.beat, c.beats, 120);
    EXPECT_EQ(p.beat, c.want_beat) << c.beat;
    EXPECT_EQ(p.phase, c.want_phase) << c.beat;
  }
}

struct Engine {
  std::int32_t tempo = 120, pattern = 3, phase = 0, beat = 0;
  BeatEngine::Words words() { return {tempo, pattern, phase, beat}; }
};

TEST(LinkSync, SteersOnlyWhereNoClickIsCut) {
  struct Case {
    const char* what;
    std::int32_t phase, beat;  // the engine now (beat: the next click's index once one is done)
    EnginePlace target;
    bool moves;
    std::int32_t want_phase, want_beat;
  } cases[] = {
      {"close enough", 10000, 1, {0, 10010}, false, 10000, 1},
      {"small error in the silence", 10000, 1, {0, 10300}, true, 10300, 1},
      {"small error while the click sounds", 2000, 0, {0, 2300}, false, 2000, 0},
      {"target inside a click, engine in silence", 10000, 1, {1, 100}, true, 100, 1},
      {"a quarter beat off, mid-click", 2000, 0, {2, 3000}, true, 3000, 2},
      {"the last beat's silence, a little later", 21000, 0, {3, 21300}, true, 21300, 0},
      {"just before the measure's first click: wait for it", 21000, 0, {0, 10}, false, 21000, 0},
  };
  for (const Case& c : cases) {
    Engine e;
    e.phase = c.phase;
    e.beat = c.beat;
    EXPECT_EQ(metronome::steer_engine(e.words(), c.target, 4), c.moves) << c.what;
    EXPECT_EQ(e.phase, c.want_phase) << c.what;
    EXPECT_EQ(e.beat, c.want_beat) << c.what;
  }
}

}  // namespace
