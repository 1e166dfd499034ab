// The whole audio path under virtual time: beat engine, level meter, PCM player and the
// WAV-capture device give exactly the stream metronome-render writes for the same settings.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/file_reader_wav.h"
#include "audio/level_meter.h"
#include "audio/player_pcm.h"
#include "metronome/engine/beat_engine.h"
#include "metronome/engine/click.h"
#include "metronome/engine/patterns.h"
#include "platform/audio/waveout.h"
#include "platform/audio/waveout_fake.h"
#include "platform/core/clock.h"
#include "platform/core/queue.h"

#include <atomic>
#include <chrono>
#include <thread>

extern char** environ;

namespace {

std::vector<std::int16_t> samples_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> b((std::istreambuf_iterator<char>(in)), {});
  std::vector<std::int16_t> s;
  if (b.size() < 44) return s;
  s.resize((b.size() - 44) / 2);
  std::memcpy(s.data(), b.data() + 44, s.size() * 2);
  return s;
}

int run_render(const std::vector<std::string>& args) {
  std::vector<std::string> argv_s{RENDER_BIN};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, RENDER_BIN, nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

audio::PCMData click_file(const char16_t* name) {
  audio::FileReaderWAVPCM reader(std::u16string(CLICK_DIR u"/") + name);
  EXPECT_TRUE(reader.is_open());
  return fill_click(&reader);
}

TEST(Capture, TenSecondsOf44At120BpmMatchTheRenderer) {
  const std::string dir = testing::TempDir();
  const std::string captured = dir + "capture_" + std::to_string(getpid()) + ".wav";
  const std::string rendered = dir + "capture_ref_" + std::to_string(getpid()) + ".wav";
  ASSERT_EQ(run_render({"--tempo", "120", "--pattern=4/4", "--seconds", "10", "-o", rendered}), 0);

  platform::vclock::enable(0);
  ASSERT_EQ(platform::set_waveout_backend("wav:" + captured), "");
  const audio::PCMData ding = click_file(u"ding.wav"), chpok = click_file(u"chpok.wav");
  {
    BeatEngine engine;
    engine.set_clicks(ding, chpok);
    engine.with_lock([](BeatEngine::Words w) {
      w.tempo = 120;
      w.pattern = metronome::pattern_index(u"4/4");
    });
    audio::LevelMeter meter;
    audio::PlayerPCM player;
    engine.attach(&meter);
    meter.attach(&player);
    ASSERT_TRUE(player.play());
    // Step to each buffer's end until 10 s have played; every step lets the player refill.
    while (platform::now_us() < 10'000'000) {
      ASSERT_TRUE(platform::wait_until_quiescent(10000));
      const std::int64_t due = platform::vclock::next_due_us();
      ASSERT_GT(due, platform::now_us());
      platform::vclock::advance_to(due);
    }
    ASSERT_TRUE(platform::wait_until_quiescent(10000));
    meter.attach(nullptr);
    engine.attach(nullptr);
  }  // the player resets and closes the device: what was queued and not played is not captured
  platform::set_waveout_backend("auto");
  platform::vclock::disable();

  const std::vector<std::int16_t> got = samples_of(captured), want = samples_of(rendered);
  ASSERT_EQ(want.size(), 441000u);
  ASSERT_EQ(got.size(), want.size());  // 200 buffers of 50 ms
  EXPECT_TRUE(got == want);

  // Clicks every 22050 frames, the accent first in each measure of four, silence between.
  auto click = [](const audio::PCMData& c, int i) {
    return static_cast<std::int16_t>(c.data.data()[2 * i] | c.data.data()[2 * i + 1] << 8);
  };
  for (int beat = 0; beat < 20; ++beat) {
    const audio::PCMData& c = beat % 4 == 0 ? ding : chpok;
    for (int i = 0; i < 22050; ++i) {
      const std::int16_t expected = i < 4410 ? click(c, i) : 0;
      ASSERT_EQ(got[static_cast<std::size_t>(beat) * 22050 + i], expected)
          << "beat " << beat << ", frame " << i;
    }
  }
  std::remove(captured.c_str());
  std::remove(rendered.c_str());
}

// For TSan: the main thread plays, pauses, sets the volume, reads the buffered frames and
// changes tempo and pattern under the engine's lock while the player thread pulls through the
// chain and a device thread plays.
TEST(Capture, MainThreadRequestsWhileThePlayerPullsTheEngine) {
  platform::WaveOutFake fake;
  BeatEngine engine;
  engine.set_clicks(click_file(u"ding.wav"), click_file(u"chpok.wav"));
  audio::LevelMeter meter;
  audio::PlayerPCM player;
  engine.attach(&meter);
  meter.attach(&player);
  std::atomic<bool> stop{false};
  std::thread device([&] {
    while (!stop) fake.play_frames(997);
  });
  ASSERT_TRUE(player.play());
  for (int i = 0; i < 3000; ++i) {
    switch (i % 6) {
      case 0:
        player.pause();
        break;
      case 1:
        player.play();
        break;
      case 2:
        player.set_volume((i % 13) / 12.0);
        break;
      case 3:
        EXPECT_GE(player.buffered_frames(), 0);
        break;
      case 4:
        engine.with_lock([i](BeatEngine::Words w) {
          w.tempo = 30 + (i * 7) % 211;
          w.pattern = i % 8;
        });
        break;
      case 5:
        (void)player.volume();
        break;
    }
  }
  // Playing at the end: sound arrives (a deadline turns a hang into a failure).
  ASSERT_TRUE(player.play());
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (fake.position() == 0 && std::chrono::steady_clock::now() < give_up)
    std::this_thread::yield();
  stop = true;
  device.join();
  meter.attach(nullptr);
  engine.attach(nullptr);
  EXPECT_GT(fake.played().size(), 0u);
}

}  // namespace
