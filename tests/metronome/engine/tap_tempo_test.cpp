#include "metronome/engine/tap_tempo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/os/log.h"
#include "metronome/engine/settings.h"
#include "metronome/engine/tempo_table.h"
#include "tests/metronome/engine/engine_fixture.h"
#include "tests/support/temp_dir.h"

namespace metronome {
namespace {

// Whether another thread can take the engine's lock now, i.e. the caller does not hold it. A
// deadline turns a held lock into a failure instead of a hang.
bool engine_lock_is_free(BeatEngine& engine) {
  auto taken = std::make_shared<std::atomic<bool>>(false);
  std::thread other(
      [&engine, taken] { engine.with_lock([&](BeatEngine::Words) { *taken = true; }); });
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!*taken && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
  const bool free = *taken;
  if (free) {
    other.join();
  } else {
    other.detach();  // blocked: it takes the lock once the tap releases it
  }
  return free;
}

// The form's side of a tap: a given buffered count, a numbered engine, set_tempo recorded and
// stored the way the form stores it.
class FormTarget : public TapTempo::Target {
 public:
  int buffered_frames() override {
    ++buffered_reads;
    lock_free_at_read = lock_free_at_read && engine_lock_is_free(eng);
    return buffered;
  }
  BeatEngine& engine() override { return eng; }
  void set_tempo(std::int32_t bpm) override {
    lock_free_at_set = lock_free_at_set && engine_lock_is_free(eng);
    tempos.push_back(bpm);
    eng.with_lock([&](BeatEngine::Words w) { w.tempo = clamp_tempo(bpm); });
  }

  int buffered = 0;
  test_engine::Engine eng;
  std::vector<std::int32_t> tempos;
  int buffered_reads = 0;
  bool lock_free_at_read = true;
  bool lock_free_at_set = true;
};

constexpr std::uint32_t kBuilt = 1000;  // tick count when the form was built

// Every tap asks the log whether it is switched on: the registry it reads is the test's own.
class Taps : public ::testing::Test {
 protected:
  test_support::Sandbox sandbox;
};

struct Series {
  const char* name;
  std::vector<std::uint32_t> gaps_ms;                // the first from construction
  std::vector<std::pair<int, std::int32_t>> tempos;  // (tap number from 1, set_tempo's value)
};

TEST_F(Taps, SeriesSetTheAverageTempoFromTheFourthIntervalOn) {
  const Series cases[] = {
      {"0.5 s apart: the fifth tap sets 120",
       {5000, 500, 500, 500, 500, 500},
       {{5, 120}, {6, 120}}},
      {"0.5, 0.5, 0.5, 0.6: average 0.525 s, 114.28 truncated",
       {5000, 500, 500, 500, 600},
       {{5, 114}}},
      {"a 3.5 s pause empties the series; three more taps only collect",
       {5000, 500, 500, 500, 500, 3500, 500, 500, 500, 500},
       {{5, 120}, {10, 120}}},
      {"faster than 0.25 s: 240", {5000, 200, 200, 200, 200}, {{5, 240}}},
      {"taps within one millisecond: the unbounded quotient gives 240",
       {5000, 0, 0, 0, 0},
       {{5, 240}}},
      {"slower than 2 s: 30", {5000, 2500, 2500, 2500, 2500}, {{5, 30}}},
      {"exactly 3.0 s still belongs to the series", {5000, 3000, 3000, 3000, 3000}, {{5, 30}}},
      {"a long series averages five kept intervals and the newest: 3.3 s / 6",
       {5000, 500, 500, 500, 500, 500, 800, 500},
       {{5, 120}, {6, 120}, {7, 109}, {8, 109}}},
      {"a first tap within 3 s of construction counts from construction",
       {500, 500, 500, 500},
       {{4, 120}}},
  };
  for (const Series& c : cases) {
    SCOPED_TRACE(c.name);
    FormTarget target;
    TapTempo taps(kBuilt);
    std::uint32_t now = kBuilt;
    std::vector<std::pair<int, std::int32_t>> got;
    for (std::size_t i = 0; i < c.gaps_ms.size(); ++i) {
      now += c.gaps_ms[i];
      const std::size_t before = target.tempos.size();
      taps.tap(now, target);
      for (std::size_t k = before; k < target.tempos.size(); ++k)
        got.emplace_back(static_cast<int>(i + 1), target.tempos[k]);
      EXPECT_LE(taps.tap_intervals().size(), TapTempo::kept_intervals);
      EXPECT_EQ(taps.last_tap(), now);
    }
    EXPECT_EQ(got, c.tempos);
  }
}

TEST_F(Taps, APauseTapNeitherReadsThePlayerNorMovesThePhase) {
  FormTarget target;
  target.eng.set(60, 0, 1200, 0);
  target.buffered = 13000;
  TapTempo taps(kBuilt);
  taps.tap(kBuilt + 3001, target);
  EXPECT_EQ(target.buffered_reads, 0);
  EXPECT_EQ(target.eng.state().phase, 1200);
  EXPECT_TRUE(taps.tap_intervals().empty());
}

// The tick count wraps after 49.7 days; a series across the wrap goes on undisturbed.
TEST_F(Taps, ASeriesAcrossTheTickCountsWrapKeepsItsIntervals) {
  FormTarget target;
  const std::uint32_t built = 0xFFFFFFFFu - 1200;
  TapTempo taps(built);
  std::uint32_t now = built;
  for (int i = 0; i < 5; ++i) taps.tap(now += 500, target);  // wraps at the third tap
  EXPECT_EQ(taps.tap_intervals(), (std::deque<double>{0.5, 0.5, 0.5, 0.5, 0.5}));
  EXPECT_EQ(target.tempos, (std::vector<std::int32_t>{120, 120}));
}

// buffered_frames takes the player's lock: asking for it while holding the engine's would invert
// the pull chain's lock order. set_tempo takes the engine's lock itself.
TEST_F(Taps, ThePlayerIsAskedAndTheTempoSetWithoutTheEnginesLock) {
  FormTarget target;
  TapTempo taps(kBuilt);
  std::uint32_t now = kBuilt;
  for (int i = 0; i < 5; ++i) taps.tap(now += 500, target);
  EXPECT_EQ(target.buffered_reads, 5);
  ASSERT_EQ(target.tempos.size(), 2u);
  EXPECT_TRUE(target.lock_free_at_read);
  EXPECT_TRUE(target.lock_free_at_set);
}

class TapTempoLog : public Taps {
 protected:
  TapTempoLog() {
    os::get_log();  // ends an earlier test's log; this sandbox's switch is off
    settings::switch_log_on();
  }
  std::string log_bytes() const {
    const std::string bytes = test_support::read_file(sandbox.log_path());
    return bytes.size() >= 2 ? bytes.substr(2) : bytes;  // without the byte-order mark
  }
};

TEST_F(TapTempoLog, EachTapNudgesThePhaseHalfwayAtMostATwentiethOfABeat) {
  struct Case {
    const char* name;
    std::int32_t tempo, phase;
    int buffered;
    std::int32_t new_phase;
    std::string lines;
  } cases[] = {
      {"ahead by 11800 at 60 BPM: forward by min(2205, 5900)", 60, 1200, 13000, 3405,
       "period=44100buffered_samples=13000 phase=1200 new_phase=0.267574\nphase_diff=11800\n"},
      {"diff 40000, past half a beat: back by min(2205, 2050)", 60, 0, 40000, -2050,
       "period=44100buffered_samples=40000 phase=0 new_phase=0.907029\nphase_diff=40000\n"},
      {"diff 20000: forward, limited to 2205", 60, 0, 20000, 2205,
       "period=44100buffered_samples=20000 phase=0 new_phase=0.453515\nphase_diff=20000\n"},
      {"diff of exactly half a beat goes back", 60, 0, 22050, -2205,
       "period=44100buffered_samples=22050 phase=0 new_phase=0.500000\nphase_diff=22050\n"},
      {"in step: no move", 120, 5000, 5000, 5000,
       "period=22050buffered_samples=5000 phase=5000 new_phase=0.000000\nphase_diff=0\n"},
      {"phase beyond period + buffered after a tempo rise: a negative diff moves it back", 240,
       30000, 0, 26025,
       "period=11025buffered_samples=0 phase=30000 new_phase=-2.721088\nphase_diff=-7950\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FormTarget target;
    TapTempo taps(kBuilt);
    taps.tap(kBuilt + 5000, target);  // starts the series: no nudge, no log line
    target.eng.set(c.tempo, 0, c.phase, 0);
    target.buffered = c.buffered;
    const std::string before = log_bytes();
    taps.tap(kBuilt + 5500, target);
    EXPECT_EQ(target.eng.state().phase, c.new_phase);
    EXPECT_EQ(log_bytes().substr(before.size()), test_support::utf16le(c.lines));
    EXPECT_TRUE(target.tempos.empty());
  }
}

// The running system's target: the player's count (0 with its device closed), the engine and
// the form's set_tempo.
TEST_F(Taps, PlayerTapTargetPassesThePlayersCountTheEngineAndSetTempoThrough) {
  audio::PlayerPCM player;
  test_engine::Engine engine(60);
  engine.set(60, 0, 100, 0);
  std::vector<std::int32_t> tempos;
  PlayerTapTarget target(player, engine, [&](std::int32_t t) { tempos.push_back(t); });
  TapTempo taps(kBuilt);
  std::uint32_t now = kBuilt;
  for (int i = 0; i < 5; ++i) taps.tap(now += 250, target);
  // Within 3 s of construction: every tap counts, the fourth sets the tempo.
  EXPECT_EQ(tempos, (std::vector<std::int32_t>{240, 240}));
  // Nothing buffered: each tap moves the phase halfway back to 0: 100, 50, 25, 13, 7, 4.
  EXPECT_EQ(engine.state().phase, 4);
}

}  // namespace
}  // namespace metronome
