#include "audio/player_pcm.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "foundation/liba/mutex.h"
#include "platform/audio/waveout.h"
#include "platform/audio/waveout_fake.h"
#include "platform/core/clock.h"
#include "platform/core/queue.h"

namespace audio {
namespace {

using platform::WaveOutFake;
using Call = WaveOutFake::Call;

// A provider that plays a script of segments (format and frame count), one 16-bit sample value
// per frame counting up across the whole stream, then gives empty blocks. Its lock is taken
// after the player's, as the beat engine's is.
class ScriptProvider : public Provider<PCMData> {
 public:
  struct Segment {
    int channels, rate, frames;
  };
  explicit ScriptProvider(std::vector<Segment> s) : segments(std::move(s)) {}

  PCMData get_data(int frames) override {
    liba::ScopedLock lock(mutex);
    while (segment < segments.size() && done_in_segment == segments[segment].frames) {
      ++segment;
      done_in_segment = 0;
    }
    if (segment == segments.size()) return PCMData();
    const Segment& s = segments[segment];
    int n = std::min(frames, s.frames - done_in_segment);
    PCMData b(liba::SharedBuffer(static_cast<std::uint32_t>(n * 2 * s.channels)), s.channels, 16,
              s.rate);
    std::uint8_t* p = b.data.writable();
    for (int i = 0; i < n * s.channels; ++i) {
      auto v = static_cast<std::uint16_t>(next_value++);
      p[2 * i] = static_cast<std::uint8_t>(v & 0xFF);
      p[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    done_in_segment += n;
    pulls.push_back(frames);
    return b;
  }

  // The stream as 16-bit values, for comparing with what the device played.
  static std::vector<std::uint16_t> values(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint16_t> v;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
      v.push_back(static_cast<std::uint16_t>(bytes[i] | bytes[i + 1] << 8));
    return v;
  }

  liba::Mutex mutex;
  std::vector<Segment> segments;
  std::size_t segment = 0;
  int done_in_segment = 0;
  std::uint32_t next_value = 0;
  std::vector<int> pulls;
};

std::vector<std::uint32_t> write_sizes(const WaveOutFake& fake) {
  std::vector<std::uint32_t> out;
  for (const auto& r : fake.records())
    if (r.call == Call::write) out.push_back(r.bytes);
  return out;
}

// Lets the player thread handle everything posted to it (a deadline turns a hang into a failure).
void settle() {
  ASSERT_TRUE(platform::wait_until_quiescent(10000));
}

// The player tries a device that went away again on the platform clock: virtual here, so the
// tests step to each attempt.
struct VirtualTime {
  VirtualTime() { platform::vclock::enable(0); }
  ~VirtualTime() { platform::vclock::disable(); }
};

class Player : public ::testing::Test {
 protected:
  void start(std::vector<ScriptProvider::Segment> script) {
    provider = std::make_unique<ScriptProvider>(std::move(script));
    provider->attach(&player);
    ASSERT_TRUE(player.play());
    settle();
  }
  void TearDown() override {
    if (provider) provider->attach(nullptr);
  }
  // Moves the clock to `us` and lets the player handle what came due.
  static void at(std::int64_t us) {
    platform::vclock::advance_to(us);
    settle();
  }
  VirtualTime time;  // first: the player's thread waits on it
  WaveOutFake fake;  // before the player: it outlives it
  PlayerPCM player;
  std::unique_ptr<ScriptProvider> provider;
};

constexpr int kLong = 1'000'000;

TEST_F(Player, FeedsSixBuffersOf50msAndRefillsEachReturnedOne) {
  start({{1, 44100, kLong}});
  ASSERT_TRUE(fake.is_open());
  EXPECT_EQ(fake.format().samples_per_second, 44100u);
  EXPECT_EQ(fake.format().channels, 1u);
  EXPECT_EQ(fake.format().bits_per_sample, 16u);
  EXPECT_EQ(fake.format().block_align, 2u);
  EXPECT_EQ(write_sizes(fake), std::vector<std::uint32_t>(6, 4410));  // 2205 frames each
  EXPECT_EQ(player.state(), 1);
  EXPECT_EQ(provider->pulls, std::vector<int>(4, 4096));
  // Four blocks pulled, the one the device was opened with included; none played yet.
  EXPECT_EQ(player.buffered_frames(), 4 * 4096);

  EXPECT_EQ(fake.finish_buffers(1), 1);
  settle();
  EXPECT_EQ(write_sizes(fake).size(), 7u);
  EXPECT_EQ(fake.queued(), 6u);
  EXPECT_EQ(player.buffered_frames(), 4 * 4096 - 2205);
  fake.finish_buffers(3);
  settle();
  auto played = ScriptProvider::values(fake.played());
  ASSERT_EQ(played.size(), 4u * 2205);
  for (std::size_t i = 0; i < played.size(); ++i) ASSERT_EQ(played[i], i);
}

// The offset stands for a delay no device reports: it moves the frames not yet heard by its
// length at the device's rate, either way, never below none.
TEST_F(Player, LatencyOffsetMovesTheFramesNotYetHeard) {
  start({{1, 44100, kLong}});
  EXPECT_EQ(player.latency_offset_ms(), 0);
  const struct {
    int ms;
    int want;
  } cases[] = {{100, 4 * 4096 + 4410},
               {-200, 4 * 4096 - 8820},
               {200, 4 * 4096 + 8820},
               {0, 4 * 4096},
               {-1000, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ms);
    player.set_latency_offset_ms(c.ms);
    EXPECT_EQ(player.latency_offset_ms(), c.ms);
    EXPECT_EQ(player.buffered_frames(), c.want);
  }
  player.set_latency_offset_ms(50);
  EXPECT_EQ(fake.finish_buffers(1), 1);
  settle();
  EXPECT_EQ(player.buffered_frames(), 4 * 4096 - 2205 + 2205);
}

TEST_F(Player, BufferAt11025HzHolds551Frames) {
  start({{1, 11025, kLong}});
  EXPECT_EQ(write_sizes(fake), std::vector<std::uint32_t>(6, 551 * 2));
}

TEST_F(Player, PauseKeepsQueuedAudioAndPlayResumesWhereItStopped) {
  start({{1, 44100, kLong}});
  fake.finish_buffers(1);
  settle();
  ASSERT_TRUE(player.pause());
  settle();
  EXPECT_TRUE(fake.paused());
  EXPECT_EQ(fake.finish_buffers(6), 0);
  EXPECT_EQ(fake.queued(), 6u);
  EXPECT_EQ(player.state(), 1);
  ASSERT_TRUE(player.play());
  settle();
  EXPECT_FALSE(fake.paused());
  EXPECT_EQ(fake.count(Call::restart), 1);
  EXPECT_EQ(fake.count(Call::open), 1);
  fake.finish_buffers(6);
  settle();
  auto played = ScriptProvider::values(fake.played());
  ASSERT_EQ(played.size(), 7u * 2205);
  for (std::size_t i = 0; i < played.size(); ++i) ASSERT_EQ(played[i], i);
}

TEST_F(Player, FormatChangePlaysOutClosesAndReopensWithTheNewBlockFirst) {
  start({{1, 44100, 3000}, {1, 22050, 2000}});
  // 2205 frames, then the 795 left before the 22050 Hz block: a shortfall, so draining.
  EXPECT_EQ(write_sizes(fake), (std::vector<std::uint32_t>{4410, 1590}));
  EXPECT_EQ(player.state(), 2);
  fake.finish_buffers(2);
  settle();
  std::vector<WaveOutFake::Record> r = fake.records();
  std::vector<Call> calls;
  for (const auto& x : r)
    if (x.call != Call::set_volume) calls.push_back(x.call);
  EXPECT_EQ(calls, (std::vector<Call>{Call::open, Call::write, Call::write, Call::close, Call::open,
                                      Call::write, Call::write}));
  EXPECT_EQ(fake.format().samples_per_second, 22050u);
  EXPECT_EQ(write_sizes(fake), (std::vector<std::uint32_t>{4410, 1590, 2204, 1796}));
  for (const auto& x : r)
    if (x.call == Call::close) {
      EXPECT_EQ(x.queued, 0u);  // closed only when all came back
    }
  fake.finish_buffers(1);
  auto played = ScriptProvider::values(fake.played());
  ASSERT_EQ(played.size(), 3000u + 1102u);
  EXPECT_EQ(played[3000], 3000);  // the new format's first frame comes first
  settle();
}

TEST_F(Player, FormatChangeRightAtABuffersEndIsNotPlayedInTheOldFormat) {
  // The 44100 Hz block fills the first buffer exactly; the 22050 Hz block comes with no room left.
  start({{1, 44100, 2205}, {1, 22050, 2000}});
  EXPECT_EQ(write_sizes(fake), (std::vector<std::uint32_t>{4410}));
  EXPECT_EQ(player.state(), 2);
  fake.finish_buffers(1);
  settle();
  EXPECT_EQ(fake.count(Call::open), 2);
  EXPECT_EQ(fake.format().samples_per_second, 22050u);
  EXPECT_EQ(write_sizes(fake), (std::vector<std::uint32_t>{4410, 2204, 1796}));
  fake.finish_buffers(2);
  auto played = ScriptProvider::values(fake.played());
  ASSERT_EQ(played.size(), 2205u + 2000u);
  for (std::size_t i = 0; i < played.size(); ++i) ASSERT_EQ(played[i], i);
  settle();
}

TEST_F(Player, ProviderRunningDryLeavesItIdleWithTheDeviceClosed) {
  start({{1, 44100, 1000}});
  EXPECT_EQ(write_sizes(fake), (std::vector<std::uint32_t>{2000}));
  EXPECT_EQ(player.state(), 2);
  fake.finish_buffers(1);
  settle();
  EXPECT_EQ(player.state(), 0);
  EXPECT_FALSE(fake.is_open());
  EXPECT_EQ(fake.count(Call::close), 1);
  EXPECT_EQ(player.buffered_frames(), 0);
  // The wake-up after closing found nothing new: no second opening.
  EXPECT_EQ(fake.count(Call::open), 1);
}

TEST_F(Player, VolumeIsClampedAndSetAsOneLevelPerChannel) {
  EXPECT_EQ(player.volume(), 1.0);         // before any set_volume
  EXPECT_EQ(player.buffered_frames(), 0);  // device closed
  start({{2, 44100, kLong}});
  EXPECT_EQ(fake.level(), 0xFFFFFFFFu);  // applied at opening
  struct Case {
    double set, stored;
    std::uint32_t level;
  } cases[] = {{1.7, 1.0, 0xFFFFFFFFu}, {-0.2, 0.0, 0u}, {0.5, 0.5, 0x7FFF7FFFu}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    player.set_volume(c.set);
    EXPECT_EQ(player.volume(), c.stored);
    EXPECT_EQ(fake.level(), c.level);
  }
}

// A device that fails to open leaves the player silent and idle, trying again at the next play()
// and, while playing is wanted, once a second (the thread sleeps in between).
TEST_F(Player, FailedOpenIsTriedAgainAtPlayAndEverySecond) {
  fake.fail_opens(3);
  start({{1, 44100, kLong}});
  EXPECT_FALSE(fake.is_open());
  EXPECT_EQ(player.state(), 0);
  EXPECT_EQ(fake.count(Call::write), 0);
  EXPECT_EQ(platform::vclock::next_due_us(), 1'000'000);
  at(500'000);
  ASSERT_TRUE(player.play());  // at once, and the next try a second after it
  settle();
  EXPECT_EQ(fake.count(Call::open), 2);
  EXPECT_EQ(platform::vclock::next_due_us(), 1'500'000);
  at(1'499'999);
  EXPECT_EQ(fake.count(Call::open), 2);
  at(1'500'000);
  EXPECT_EQ(fake.count(Call::open), 3);
  EXPECT_FALSE(fake.is_open());
  at(2'500'000);
  EXPECT_EQ(fake.count(Call::open), 4);
  EXPECT_TRUE(fake.is_open());
  EXPECT_EQ(player.state(), 1);
  EXPECT_EQ(fake.count(Call::write), 6);
  EXPECT_EQ(platform::vclock::next_due_us(), -1);
  // The block pulled before the failed opening is played first.
  fake.finish_buffers(1);
  const auto played = ScriptProvider::values(fake.played());
  ASSERT_FALSE(played.empty());
  EXPECT_EQ(played[0], 0);
  settle();
}

// Stopped while the device is away: no more tries until the next play().
TEST_F(Player, PauseWhileTheDeviceIsAwayStopsTheTries) {
  fake.fail_opens(3);
  start({{1, 44100, kLong}});
  ASSERT_TRUE(player.pause());  // a request: tried once more, to be opened paused
  settle();
  EXPECT_EQ(fake.count(Call::open), 2);
  EXPECT_EQ(platform::vclock::next_due_us(), -1);
  at(5'000'000);
  EXPECT_EQ(fake.count(Call::open), 2);
  ASSERT_TRUE(player.play());
  settle();
  EXPECT_EQ(fake.count(Call::open), 3);
  at(6'000'000);
  EXPECT_EQ(fake.count(Call::open), 4);
  EXPECT_TRUE(fake.is_open());
  EXPECT_FALSE(fake.paused());
}

TEST_F(Player, RefusedBuffersAreFreedSoDrainingCompletes) {
  fake.refuse_writes(1);
  start({{1, 44100, 1000}});
  EXPECT_EQ(fake.count(Call::write), 1);
  EXPECT_EQ(player.state(), 0);
  EXPECT_FALSE(fake.is_open());
}

// A device that takes none of a pass's buffers sends no done message: the player must not wait
// for one in state 1 with nothing queued, silent for good.
TEST_F(Player, APassTheDeviceRefusesWhollyClosesAndReopens) {
  fake.refuse_writes(6);
  start({{1, 44100, kLong}});
  EXPECT_EQ(fake.count(Call::open), 2);
  EXPECT_EQ(fake.count(Call::close), 1);
  EXPECT_EQ(player.state(), 1);
  EXPECT_EQ(fake.queued(), 6u);
  fake.finish_buffers(1);
  settle();
  EXPECT_EQ(fake.queued(), 6u);  // fed again
}

TEST_F(Player, ADeviceRefusingAgainAfterReopeningIsTriedEverySecond) {
  fake.refuse_writes(18);
  start({{1, 44100, kLong}});
  // One reopening at once; a second refusal in a row leaves it idle (no busy loop of
  // reopenings) until a second later.
  EXPECT_EQ(fake.count(Call::open), 2);
  EXPECT_EQ(player.state(), 0);
  EXPECT_FALSE(fake.is_open());
  at(999'999);
  EXPECT_EQ(fake.count(Call::open), 2);
  at(1'000'000);
  // Refused once more: the next try is a second later again, not at once.
  EXPECT_EQ(fake.count(Call::open), 3);
  EXPECT_EQ(player.state(), 0);
  EXPECT_EQ(platform::vclock::next_due_us(), 2'000'000);
  ASSERT_TRUE(player.play());  // a request tries at once
  settle();
  EXPECT_EQ(fake.count(Call::open), 4);
  EXPECT_EQ(player.state(), 1);
  EXPECT_EQ(fake.queued(), 6u);
  EXPECT_EQ(platform::vclock::next_due_us(), -1);
}

// The sound server goes away while playing (the SDL device then refuses every buffer, and no
// device opens) and comes back: the player says so once, tries every second and plays on.
TEST_F(Player, ADeviceGoneWhilePlayingIsTriedEverySecondAndPlaysOnWhenBack) {
  start({{1, 44100, kLong}});
  fake.finish_buffers(2);
  settle();
  const std::size_t heard_before = fake.played().size() / 2;
  ::testing::internal::CaptureStderr();
  fake.refuse_writes(kLong);
  fake.fail_opens(kLong);
  fake.finish_buffers(6);
  settle();
  EXPECT_FALSE(fake.is_open());
  EXPECT_EQ(player.state(), 0);
  EXPECT_EQ(fake.count(Call::open), 2);  // the reopening at once failed
  const std::size_t pulls = provider->pulls.size();
  for (int s = 1; s <= 3; ++s) {
    at(s * 1'000'000);
    EXPECT_EQ(fake.count(Call::open), 2 + s);
    EXPECT_FALSE(fake.is_open());
  }
  EXPECT_EQ(provider->pulls.size(), pulls);  // the stream waits while the device is away
  fake.refuse_writes(0);
  fake.fail_opens(0);
  at(4'000'000);
  EXPECT_TRUE(fake.is_open());
  EXPECT_EQ(player.state(), 1);
  EXPECT_EQ(fake.queued(), 6u);
  at(10'000'000);
  EXPECT_EQ(fake.count(Call::open), 6);  // no tries once it plays
  const std::string err = ::testing::internal::GetCapturedStderr();
  const auto count = [&](const char* text) {
    std::size_t n = 0;
    for (auto at = err.find(text); at != std::string::npos; at = err.find(text, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("the sound stopped"), 1u) << err;
  EXPECT_EQ(count("is back"), 1u) << err;
  // The stream goes on where the pulls left off.
  fake.finish_buffers(1);
  const auto played = ScriptProvider::values(fake.played());
  ASSERT_EQ(played.size(), heard_before + 6 * 2205 + 2205);
  const std::uint16_t first = played[heard_before + 6 * 2205];
  EXPECT_GT(first, played[heard_before + 6 * 2205 - 1]);
  for (std::size_t i = heard_before + 6 * 2205; i < played.size(); ++i)
    ASSERT_EQ(played[i], static_cast<std::uint16_t>(first + (i - heard_before - 6 * 2205)));
  settle();
}

TEST_F(Player, PauseBeforeTheDeviceOpensStillHolds) {
  provider =
      std::make_unique<ScriptProvider>(std::vector<ScriptProvider::Segment>{{1, 44100, kLong}});
  provider->attach(&player);
  ASSERT_TRUE(player.pause());  // no device yet: nothing to pause
  settle();
  ASSERT_TRUE(player.play());
  settle();
  EXPECT_FALSE(fake.paused());
  ASSERT_TRUE(player.pause());
  settle();
  EXPECT_TRUE(fake.paused());
}

// Tap tempo reads buffered_frames() at any moment: on a clock-paced device it falls with the
// clock, not only when a buffer ends.
TEST(PlayerPaced, BufferedFramesFallBetweenBufferEnds) {
  platform::vclock::enable(0);
  ASSERT_EQ(platform::set_waveout_backend("null"), "");
  {
    PlayerPCM player;
    ScriptProvider provider({{1, 44100, kLong}});
    provider.attach(&player);
    ASSERT_TRUE(player.play());
    settle();
    EXPECT_EQ(player.buffered_frames(), 4 * 4096);
    platform::vclock::advance_to(25'000);  // half of the first 50 ms buffer
    settle();
    EXPECT_EQ(player.buffered_frames(), 4 * 4096 - 1102);
    provider.attach(nullptr);
  }
  platform::set_waveout_backend("auto");
  platform::vclock::disable();
}

TEST(PlayerDeath, PushedBlockEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        PlayerPCM player;
        Provider<PCMData>* source = nullptr;
        struct Source : Provider<PCMData> {
          PCMData get_data(int) override { return PCMData(); }
        } s;
        source = &s;
        source->attach(&player);
        source->push(PCMData(liba::SharedBuffer(4), 1, 16, 44100));
      },
      "on_data unexpected - player is active object");
}

// Main-thread requests while the player thread pulls and a device thread plays: for TSan.
TEST(PlayerStress, RequestsFromTheMainThreadWhileThePlayerPulls) {
  WaveOutFake fake;
  PlayerPCM player;
  ScriptProvider provider({{1, 44100, 100'000'000}});
  provider.attach(&player);
  std::atomic<bool> stop{false};
  std::thread device([&] {
    while (!stop) fake.play_frames(700);
  });
  player.play();
  for (int i = 0; i < 2000; ++i) {
    switch (i % 5) {
      case 0:
        player.pause();
        break;
      case 1:
        player.play();
        break;
      case 2:
        player.set_volume((i % 11) / 10.0);
        break;
      case 3:
        (void)player.buffered_frames();
        break;
      case 4: {
        liba::ScopedLock lock(provider.mutex);  // a tempo change: the provider's state alone
        provider.next_value += 7;
        break;
      }
    }
  }
  stop = true;
  device.join();
  provider.attach(nullptr);
  EXPECT_GE(player.volume(), 0.0);
}

}  // namespace
}  // namespace audio
