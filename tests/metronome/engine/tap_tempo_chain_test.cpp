// Tap tempo on the running chain (beat engine, level meter, PCM player, the capture device on
// virtual time): taps that land between buffer ends bring the clicks the speaker gives onto the
// taps, to the frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "audio/level_meter.h"
#include "audio/player_pcm.h"
#include "metronome/engine/tap_tempo.h"
#include "metronome/engine/tempo_table.h"
#include "platform/audio/waveout.h"
#include "platform/core/clock.h"
#include "platform/core/queue.h"
#include "tests/metronome/engine/engine_fixture.h"
#include "tests/support/temp_dir.h"

namespace metronome {
namespace {

class TapChain : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.attach(&meter);
    meter.attach(&player);
    ASSERT_TRUE(player.play());
  }
  void TearDown() override {
    meter.attach(nullptr);
    engine.attach(nullptr);
  }
  // Steps the clock to `t_us` through every due event, letting the player refill at each.
  void run_until(std::int64_t t_us) {
    while (platform::now_us() < t_us) {
      ASSERT_TRUE(platform::wait_until_quiescent(10000));
      const std::int64_t due = platform::vclock::next_due_us();
      platform::vclock::advance_to(due < 0 || due > t_us ? t_us : due);
    }
    ASSERT_TRUE(platform::wait_until_quiescent(10000));
  }
  // The speaker's samples so far; frame k was heard k / 44100 s after the start.
  std::vector<std::int16_t> heard() const {
    const std::string wav = test_support::read_file(capture);
    std::vector<std::int16_t> s;
    for (std::size_t i = 44; i + 1 < wav.size(); i += 2)
      s.push_back(static_cast<std::int16_t>(static_cast<std::uint8_t>(wav[i]) |
                                            static_cast<std::uint8_t>(wav[i + 1]) << 8));
    return s;
  }

  // First: virtual time and the capture before the player's thread starts, real time back after
  // it has ended.
  test_support::Sandbox sandbox;  // also the registry the log switch is read from
  const std::string capture = sandbox.dir / "heard.wav";
  struct VirtualTime {
    explicit VirtualTime(const std::string& path) {
      platform::vclock::enable(0);
      platform::set_waveout_backend("wav:" + path);
    }
    ~VirtualTime() {
      platform::set_waveout_backend("auto");
      platform::vclock::disable();
    }
  } virtual_time{capture};
  test_engine::Engine engine{120};  // every click is the numbered accent: its first sample is 1
  audio::LevelMeter meter;
  audio::PlayerPCM player;
};

TEST_F(TapChain, TapsBetweenBufferEndsBringTheHeardClicksOntoTheTaps) {
  PlayerTapTarget target(player, engine, [&](std::int32_t bpm) {
    engine.with_lock([&](BeatEngine::Words w) { w.tempo = clamp_tempo(bpm); });
  });
  TapTempo taps(platform::tick_count());
  // Every 0.5 s, 37 ms past a buffer end, a quarter of a beat and more off the clicks at first.
  const std::int64_t first = 1'237'000;
  std::vector<std::int64_t> tap_frames;
  for (int i = 0; i < 30; ++i) {
    const std::int64_t t = first + i * 500'000;
    run_until(t);
    taps.tap(platform::tick_count(), target);
    tap_frames.push_back(t * 44100 / 1'000'000);
  }
  run_until(first + 30 * 500'000);
  EXPECT_EQ(engine.state().tempo, 120);

  const std::vector<std::int16_t> s = heard();
  ASSERT_GE(s.size(), static_cast<std::size_t>(tap_frames.back() + 11025));
  auto nearest_onset = [&](std::int64_t frame) {
    std::int64_t best = -1;
    for (std::int64_t k = frame - 11025; k < frame + 11025; ++k)
      if (s[static_cast<std::size_t>(k)] == 1 &&
          (best < 0 || std::llabs(k - frame) < std::llabs(best - frame)))
        best = k;
    return best - frame;
  };
  EXPECT_GT(std::llabs(nearest_onset(tap_frames.front())), 2000);
  // Within two frames (45 us): the halving stops short of the last frame's remainder.
  for (std::size_t i = tap_frames.size() - 5; i < tap_frames.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_LE(std::llabs(nearest_onset(tap_frames[i])), 2);
  }
}

}  // namespace
}  // namespace metronome
