#include "platform/audio/callback_clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace platform {
namespace {

constexpr std::int64_t kRate = 44100;
constexpr std::uint64_t kBuffer = 8192;

// The device's true clock: frame f is due at `start_us` + f / rate.
std::int64_t due_us(std::uint64_t frame, std::int64_t start_us) {
  return start_us + static_cast<std::int64_t>(frame) * 1'000'000 / kRate;
}

TEST(CallbackClock, LateCallbacksDoNotMoveTheClock) {
  // How late each callback comes, in microseconds: bursts as a server that serves in blocks
  // gives them, one on time now and then.
  const std::vector<std::int64_t> late = {0,   31'000, 12'000, 73'000, 5'000,  44'000,
                                          900, 66'000, 20'000, 0,      58'000, 7'000};
  CallbackClock clock;
  const std::int64_t start = 5'000'000;
  // The first callback after the open, long before the stream plays: it does not count.
  clock.note(start - 800'000, 0, kRate);
  std::uint64_t position = kBuffer;
  for (std::size_t i = 0; i < 3 * late.size(); ++i) {
    const std::int64_t at = due_us(position, start) + late[i % late.size()];
    clock.note(at, position, kRate);
    ASSERT_TRUE(clock.known(position));
    // Between this callback and the next, at any moment, the clock is the device's.
    for (std::int64_t t = at; t < due_us(position + kBuffer, start); t += 7'000)
      EXPECT_NEAR(clock.frame_at(t, kRate), (t - start) * kRate / 1'000'000, 1)
          << "callback " << i << ", " << (t - at) << " us after it";
    position += kBuffer;
  }
}

TEST(CallbackClock, AnEarlyLookingCallbackIsForgottenAfterAWindow) {
  // The steady clock and the device's drift apart: a callback that once looked early stops
  // counting once kCallbacks newer ones came.
  CallbackClock clock;
  clock.note(-900'000, 0, kRate);  // the opening one
  std::uint64_t position = kBuffer;
  clock.note(due_us(position, 0) - 3'000, position, kRate);
  for (int i = 1; i <= CallbackClock::kCallbacks; ++i) {
    position += kBuffer;
    clock.note(due_us(position, 0), position, kRate);
    const std::int64_t expected = static_cast<std::int64_t>(position) +
                                  (i < CallbackClock::kCallbacks ? 3'000 * kRate / 1'000'000 : 0);
    EXPECT_NEAR(clock.frame_at(due_us(position, 0), kRate), expected, 1) << i;
  }
}

TEST(CallbackClock, TheOpeningCallbackStandsInOnlyUntilTheSecond) {
  // SDL fills its first buffer while the server connects, 0.7 to 0.9 s before the stream plays.
  CallbackClock clock;
  clock.note(1'000'000, 0, kRate);
  EXPECT_EQ(clock.frame_at(1'000'000, kRate), 0);
  clock.note(1'900'000, kBuffer, kRate);
  EXPECT_EQ(clock.frame_at(1'900'000, kRate), static_cast<std::int64_t>(kBuffer));
  // Later callbacks that are later still do not bring the opening one back.
  clock.note(2'200'000, 2 * kBuffer, kRate);
  EXPECT_EQ(clock.frame_at(1'900'000, kRate), static_cast<std::int64_t>(kBuffer));
  // After clear() (the device opened anew) the first is again only a stand-in.
  clock.clear();
  clock.note(3'000'000, 0, kRate);
  clock.note(3'500'000, kBuffer, kRate);
  EXPECT_EQ(clock.frame_at(3'500'000, kRate), static_cast<std::int64_t>(kBuffer));
}

TEST(CallbackClock, UnknownBeforeTheFirstCallbackAfterAResetAndAfterClear) {
  CallbackClock clock;
  EXPECT_FALSE(clock.known(0));
  clock.note(1'000'000, 40'000, kRate);
  EXPECT_TRUE(clock.known(40'000));
  EXPECT_TRUE(clock.known(48'192));
  EXPECT_FALSE(clock.known(100));   // the position went back: reset since
  clock.note(2'000'000, 0, kRate);  // the first callback after the reset starts anew
  EXPECT_TRUE(clock.known(0));
  EXPECT_EQ(clock.frame_at(2'000'000, kRate), 0);
  clock.clear();
  EXPECT_FALSE(clock.known(0));
}

}  // namespace
}  // namespace platform
