// One thread pulls 4096-frame blocks through engine -> level meter -> consumer while another
// changes tempo, pattern and phase under the engine's lock. Run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "audio/level_meter.h"
#include "engine_fixture.h"
#include "metronome/engine/patterns.h"
#include "metronome/engine/tempo_table.h"

namespace {

class Sink : public audio::Consumer<audio::PCMData> {
 public:
  audio::PCMData locked_pull(int frames) {
    liba::ScopedLock lock(mutex);
    return pull(frames);
  }
};

TEST(BeatEngineStress, PullsWhileTheMainThreadChangesTheWords) {
  test_engine::Engine engine;
  audio::LevelMeter meter;
  Sink sink;
  engine.attach(&meter);
  meter.attach(&sink);

  constexpr int kBlocks = 10000;
  std::atomic<bool> done{false};
  std::atomic<int> bad{0};
  std::thread player([&] {
    for (int i = 0; i < kBlocks; ++i) {
      const audio::PCMData block = sink.locked_pull(4096);
      if (block.frames() != 4096 || block.channels != 1 || block.samples_per_second != 44100)
        bad.fetch_add(1);
    }
    done = true;
  });

  unsigned seed = 12345;
  auto next = [&seed](int range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<unsigned>(range));
  };
  int changes = 0;
  do {  // at least once, however fast the puller finishes
    const int t = metronome::clamp_tempo(metronome::min_tempo + next(220));
    const int p = metronome::wrap_pattern(next(20) - 10);
    const int nudge = next(2001) - 1000;
    engine.with_lock([&](BeatEngine::Words w) {
      w.tempo = t;
      w.pattern = p;
      w.phase += nudge;  // the tap's read-modify-write
    });
    ++changes;
    std::this_thread::yield();
  } while (!done.load());
  player.join();
  EXPECT_EQ(bad.load(), 0);
  EXPECT_GT(changes, 0);

  const auto st = engine.state();
  EXPECT_GE(st.tempo, metronome::min_tempo);
  EXPECT_LE(st.tempo, metronome::max_tempo);
  meter.attach(nullptr);
  engine.attach(nullptr);
}

// Sets and subdivisions switched while the player pulls: every click in the stream comes from
// one set only (the sets' samples are +-1 and +-2, never mixed within a click).
TEST(BeatEngineStress, SwitchesSetsAndSubdivisionsWhilePulling) {
  test_engine::Engine engine(240, 3);
  auto constant = [](std::int16_t v) {
    audio::PCMData c = test_engine::numbered_click(1);
    std::uint8_t* p = c.data.writable();
    for (int i = 0; i < BeatEngine::click_frames; ++i) {
      p[2 * i] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(v));
      p[2 * i + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8);
    }
    return c;
  };
  engine.set_clicks(constant(1), constant(1));
  audio::LevelMeter meter;
  Sink sink;
  engine.attach(&meter);
  meter.attach(&sink);

  std::atomic<bool> done{false};
  std::atomic<int> mixed{0};
  std::thread player([&] {
    int current = 0;  // the sample value of the click being written; 0 between clicks
    for (int i = 0; i < 3000; ++i) {
      for (std::int16_t v : test_engine::samples(sink.locked_pull(4096))) {
        // Within a click the level never rises: the fade of a shortened click takes +-2 down
        // to +-1, then both to 0 before the next onset.
        if (v != 0 && current != 0 && std::abs(v) > std::abs(current)) mixed.fetch_add(1);
        current = v;
      }
    }
    done = true;
  });
  int round = 0;
  do {
    const std::int16_t v = round % 2 ? 2 : 1;
    engine.set_sound(constant(v), constant(static_cast<std::int16_t>(-v)), constant(v));
    engine.set_subdivision(round % 4 + 1);
    ++round;
    std::this_thread::yield();
  } while (!done.load());
  player.join();
  EXPECT_EQ(mixed.load(), 0);
  meter.attach(nullptr);
  engine.attach(nullptr);
}

}  // namespace
