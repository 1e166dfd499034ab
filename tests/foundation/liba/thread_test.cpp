#include "foundation/liba/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "foundation/liba/mutex.h"
#include "platform/core/thread.h"

namespace liba {
namespace {

class CountingThread : public Thread {
 public:
  ~CountingThread() override {
    request_stop();
    join();
  }
  void run() override {
    runs.fetch_add(1);
    while (hold.load() && !stop_requested()) std::this_thread::yield();
  }
  std::atomic<int> runs{0};
  std::atomic<bool> hold{false};
};

TEST(Thread, StartRunsBodyAndJoinReleases) {
  CountingThread t;
  EXPECT_EQ(t.thread_id(), 0u);
  ASSERT_TRUE(t.start());
  EXPECT_NE(t.thread_id(), 0u);
  t.join();
  EXPECT_EQ(t.runs.load(), 1);
  EXPECT_EQ(t.thread_id(), 0u);
  t.join();                // a second join does nothing
  ASSERT_TRUE(t.start());  // joined: may start again
  t.join();
  EXPECT_EQ(t.runs.load(), 2);
}

TEST(Thread, StartBeforeJoinIsRefused) {
  CountingThread t;
  t.hold = true;
  ASSERT_TRUE(t.start());
  EXPECT_FALSE(t.start());
  t.request_stop();
  EXPECT_TRUE(t.stop_requested());
  t.join();
  EXPECT_EQ(t.runs.load(), 1);
}

TEST(Thread, StartClearsStopRequest) {
  CountingThread t;
  t.request_stop();
  t.hold = true;
  ASSERT_TRUE(t.start());
  EXPECT_FALSE(t.stop_requested());
  t.request_stop();
  t.join();
}

TEST(Thread, PriorityLevelsClampToFiveDevicePriorities) {
  struct Case {
    int level, device;
  } cases[] = {{-9, 5}, {-2, 5}, {-1, 4}, {0, 3}, {1, 2}, {2, 1}, {7, 1}};
  for (const Case& c : cases) EXPECT_EQ(Thread::platform_priority(c.level), c.device) << c.level;
}

class PriorityThread : public Thread {
 public:
  explicit PriorityThread(int level) : level(level) {}
  ~PriorityThread() override { join(); }
  void run() override {
    accepted = set_priority(level);
    applied = platform::thread_priority(platform::current_thread_id());
  }
  int level;
  bool accepted = false;
  int applied = 0;
};

TEST(Thread, SetPriorityAppliesClampedLevelToRunningThread) {
  PriorityThread low(-9);
  ASSERT_TRUE(low.start());
  low.join();
  EXPECT_TRUE(low.accepted);  // lowering is always allowed
  EXPECT_EQ(low.applied, 5);

  PriorityThread high(7);
  ASSERT_TRUE(high.start());
  high.join();
  // Raising needs privilege; when granted the most urgent priority is applied.
  if (high.accepted)
    EXPECT_EQ(high.applied, 1);
  else
    EXPECT_EQ(high.applied, 3);
}

TEST(Thread, SetPriorityFromCreatorRightAfterStart) {
  // The creator may set the priority as soon as start() returns, before the body has run.
  for (int i = 0; i < 50; ++i) {
    CountingThread t;
    t.hold = true;
    ASSERT_TRUE(t.start());
    EXPECT_TRUE(t.set_priority(-1)) << "attempt " << i;
    EXPECT_EQ(platform::thread_priority(t.thread_id()), 4);
    t.request_stop();
    t.join();
  }
}

// Address space of the process in KiB, from /proc/self/status.
long vm_size_kib() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmSize:", 0) == 0) return std::stol(line.substr(7));
  return -1;
}

TEST(Thread, DestructorReleasesAThreadThatWasNeverJoined) {
  // Each unreleased thread would keep its stack (megabytes) mapped until the process ends.
  class EndsAtOnce : public Thread {
   public:
    void run() override { done = true; }
    std::atomic<bool> done{false};
  };
  const long before = vm_size_kib();
  ASSERT_GT(before, 0);
  for (int i = 0; i < 64; ++i) {
    auto t = std::make_unique<EndsAtOnce>();
    ASSERT_TRUE(t->start());
    while (!t->done) std::this_thread::yield();
    t.reset();
  }
  // Room for the stacks the C library keeps for reuse and for the last threads still ending.
  EXPECT_LT(vm_size_kib() - before, 128 * 1024);
}

TEST(Mutex, RecursiveLockNeedsAsManyUnlocks) {
  Mutex m;
  m.lock();
  m.lock();
  std::atomic<bool> got{false};
  std::thread other([&] {
    m.lock();
    got = true;
    m.unlock();
  });
  m.unlock();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(got.load());  // still held once
  m.unlock();
  other.join();
  EXPECT_TRUE(got.load());
}

TEST(Mutex, ScopedLockReleasesWhenExceptionPasses) {
  Mutex m;
  try {
    ScopedLock lock(m);
    throw 1;
  } catch (int) {
  }
  std::thread other([&] { ScopedLock lock(m); });
  other.join();
}

TEST(Event, ManualResetStaysSetUntilReset) {
  Event e;
  std::atomic<int> passed{0};
  std::thread a([&] {
    e.wait();
    passed++;
  });
  std::thread b([&] {
    e.wait();
    passed++;
  });
  e.set();
  a.join();
  b.join();
  EXPECT_EQ(passed.load(), 2);
  e.wait();  // still set
  e.wait();
  e.reset();
  std::atomic<bool> woke{false};
  std::thread c([&] {
    e.wait();
    woke = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(woke.load());
  e.set();
  c.join();
  EXPECT_TRUE(woke.load());
}

}  // namespace
}  // namespace liba
