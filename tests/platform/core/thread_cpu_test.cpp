/*
 * Measures thread_cpu_time_us on a thread kept busy by a counting loop: the figure must grow while
 * the thread works and turn to -1 once it has been joined. The calling thread can read its own
 * time the same way, and id 0 gives -1.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "platform/core/thread.h"

namespace platform {
namespace {

struct Spinner {
  std::atomic<bool> stop{false};
  std::atomic<ThreadId> id{0};
  static void run(void* p) {
    auto* s = static_cast<Spinner*>(p);
    s->id = current_thread_id();
    // Being volatile, the counter has to be read and written on each pass, so the loop does real
    // work.
    volatile std::uint64_t x = 0;
    while (!s->stop) x = x + 1;
  }
};

TEST(ThreadCpu, CountsAnotherThreadsWorkAndTheCallersOwn) {
  Spinner s;
  NativeThread t;
  ThreadId id = 0;
  ASSERT_TRUE(create_thread(&Spinner::run, &s, t, id));
  while (s.id == 0) {
  }
  std::int64_t first = thread_cpu_time_us(id);
  ASSERT_GE(first, 0);
  // Wait (with a deadline) until the spinner has used a measurable millisecond.
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (thread_cpu_time_us(id) < first + 1000 && std::chrono::steady_clock::now() < give_up) {
  }
  EXPECT_GE(thread_cpu_time_us(id), first + 1000);
  s.stop = true;
  join_thread(t);
  EXPECT_EQ(thread_cpu_time_us(id), -1);  // ended
  EXPECT_GE(thread_cpu_time_us(current_thread_id()), 0);
  EXPECT_EQ(thread_cpu_time_us(0), -1);
}

}  // namespace
}  // namespace platform
