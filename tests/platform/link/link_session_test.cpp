// Two sessions in one process find each other and share tempo and start/stop. Runs inside a
// network namespace of its own (tests/support/in_netns.sh), never on the machine's network.
#include "platform/link/link_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

namespace {

// Polls until `done` or a deadline: discovery takes real time, so the deadline turns a hang into
// a failure rather than measuring anything.
bool eventually(const std::function<bool()>& done, int ms = 10000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

TEST(LinkSession, NotEnabledItIsAloneAndKeepsItsTempo) {
  platform::LinkSession a(100), b(150);
  a.enable(true);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(a.peers(), 0u);
  EXPECT_FALSE(b.enabled());
  EXPECT_DOUBLE_EQ(b.tempo(), 150);
}

TEST(LinkSession, PeersShareTempoAndPlayStateAndLeaveAndReturn) {
  platform::LinkSession a(100), b(150);
  int changes = 0;
  a.on_change([&] { ++changes; });
  a.enable(true);
  b.enable(true);
  ASSERT_TRUE(eventually([&] { return a.peers() == 1 && b.peers() == 1; }));
  // One session, one tempo: one of the two took the other's.
  ASSERT_TRUE(eventually([&] { return std::abs(b.tempo() - a.tempo()) < 1e-3; }));

  // The session carries a tempo as microseconds per beat: 133 comes back as 132.99995.
  b.commit_tempo(133);
  EXPECT_TRUE(eventually([&] { return std::abs(a.tempo() - 133) < 1e-3; }));
  b.commit_playing(true);
  EXPECT_TRUE(eventually([&] { return a.playing(); }));
  b.commit_playing(false);
  EXPECT_TRUE(eventually([&] { return !a.playing(); }));

  // Both timelines agree on the beat at one moment, for a four-beat quantum.
  const std::int64_t at = a.now_us() + 200000;
  EXPECT_NEAR(a.audio_timeline(at, 4).beat, b.audio_timeline(at, 4).beat, 1e-3);

  b.enable(false);
  EXPECT_TRUE(eventually([&] { return a.peers() == 0; }));
  b.enable(true);
  EXPECT_TRUE(eventually([&] { return a.peers() == 1; }));
  EXPECT_GT(changes, 0);
  a.on_change({});
}

TEST(LinkSession, TheRunsLinkRequestIsKept) {
  EXPECT_FALSE(platform::link_requested());
  platform::set_link_requested(true);
  EXPECT_TRUE(platform::link_requested());
  platform::set_link_requested(false);
}

}  // namespace
