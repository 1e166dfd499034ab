/*
 * Checks the virtual clock, which stands still until advance_to moves it, its delivery to a
 * registered DueSource, and the order of two real clock reads. Tests that enable the virtual clock
 * disable it before they end, and the source is removed before it goes out of scope.
 */
#include "platform/core/clock.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

class Source : public DueSource {
 public:
  std::int64_t next_due_us() override { return due; }
  void on_time(std::int64_t now) override {
    delivered_at = now;
    due = -1;
  }
  std::int64_t due = -1;
  std::int64_t delivered_at = -1;
};

TEST(Clock, VirtualTimeMovesOnlyForwardThroughAdvance) {
  vclock::enable(1000);
  EXPECT_EQ(now_us(), 1000);
  EXPECT_EQ(tick_count(), 1u);
  vclock::advance_to(2'500'000);
  // Ticks are milliseconds: 2,500,000 us / 1000 = 2500.
  EXPECT_EQ(tick_count(), 2500u);
  vclock::advance_to(10);  // never backward
  EXPECT_EQ(now_us(), 2'500'000);
  vclock::disable();
}

TEST(Clock, DueSourcesDeliverWhenReached) {
  vclock::enable(0);
  Source s;
  s.due = 300;
  vclock::add_source(&s);
  EXPECT_EQ(vclock::next_due_us(), 300);
  vclock::advance_to(299);
  EXPECT_EQ(s.delivered_at, -1);
  vclock::advance_to(400);
  // The source is given the time the clock reached, 400, not its due time of 300.
  EXPECT_EQ(s.delivered_at, 400);
  EXPECT_EQ(vclock::next_due_us(), -1);
  vclock::remove_source(&s);
  vclock::disable();
}

TEST(Clock, RealTimeIsMonotonic) {
  std::int64_t a = now_us();
  std::int64_t b = now_us();
  EXPECT_LE(a, b);
}

}  // namespace
}  // namespace platform
