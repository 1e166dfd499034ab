/*
 * Exercises the per-thread message queue: posting by thread id, taking messages out with
 * get_message or peek_message, and the hooks through which a thread adds messages of its own and
 * waits. Workers publish their id through an atomic once they are ready, and the test spins on it
 * before posting. A kQuit message ends a worker's loop so that it can be joined.
 */
#include "platform/core/queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/core/clock.h"

namespace platform {
namespace {

Message make(std::uint32_t id, std::uint64_t w = 0) {
  Message m;
  m.id = id;
  m.wparam = w;
  return m;
}

TEST(Queue, PostToThreadWithoutQueueFails) {
  std::atomic<ThreadId> id{0};
  // Asks for an id without calling ensure_message_queue, so there is an id to post to but no queue
  // behind it.
  std::thread t([&] { id = current_thread_id(); });
  t.join();
  EXPECT_FALSE(post_thread_message(id, make(msg::kUser)));
}

TEST(Queue, MessagesArriveInPostOrderAndQuitEndsLoop) {
  std::atomic<ThreadId> id{0};
  std::vector<std::uint64_t> got;
  std::thread t([&] {
    // Must come before the id is published, since the main thread starts posting as soon as it
    // sees a nonzero id.
    ensure_message_queue();
    id = current_thread_id();
    Message m;
    while (get_message(m)) got.push_back(m.wparam);
  });
  while (id == 0) std::this_thread::yield();
  for (std::uint64_t i = 0; i < 100; ++i) ASSERT_TRUE(post_thread_message(id, make(msg::kUser, i)));
  ASSERT_TRUE(post_thread_message(id, make(msg::kQuit)));
  t.join();
  ASSERT_EQ(got.size(), 100u);
  for (std::uint64_t i = 0; i < 100; ++i) EXPECT_EQ(got[i], i);
}

TEST(Queue, PeekWithoutRemoveLeavesMessage) {
  ensure_message_queue();
  Message m;
  EXPECT_FALSE(peek_message(m, true));
  post_thread_message(current_thread_id(), make(msg::kUser + 1, 7));
  ASSERT_TRUE(peek_message(m, false));
  EXPECT_EQ(m.wparam, 7u);
  ASSERT_TRUE(peek_message(m, true));
  EXPECT_EQ(m.wparam, 7u);
  EXPECT_FALSE(peek_message(m, true));
}

// Hooks that generate one message when the clock reaches a due time.
class DueHooks : public QueueHooks {
 public:
  explicit DueHooks(std::int64_t due) : due(due) {}
  bool generate(Message& out) override {
    // Delivers once: due turns to -1 with the message, so later calls return false and next_due_us
    // reports nothing due.
    if (due < 0 || now_us() < due) return false;
    due = -1;
    out = make(msg::kUser + 2);
    return true;
  }
  std::int64_t next_due_us() override { return due; }
  // The argument is ignored, so the thread leaves only after a wake(). A wake that comes before
  // the wait is remembered in woken and not lost.
  void block(std::int64_t) override {
    std::unique_lock lock(mutex);
    cv.wait(lock, [&] { return woken; });
    woken = false;
  }
  void wake() override {
    std::lock_guard lock(mutex);
    woken = true;
    cv.notify_all();
  }
  std::atomic<std::int64_t> due;
  std::mutex mutex;
  std::condition_variable cv;
  bool woken = false;
};

TEST(Queue, VirtualTimeWakesWaitersAndQuiescenceWaitsForThem) {
  vclock::enable(0);
  std::atomic<ThreadId> id{0};
  std::atomic<int> handled{0};
  DueHooks hooks(5000);
  std::thread t([&] {
    set_queue_hooks(&hooks);
    id = current_thread_id();
    Message m;
    while (get_message(m)) handled++;
    set_queue_hooks(nullptr);
  });
  while (id == 0) std::this_thread::yield();
  ASSERT_TRUE(wait_until_quiescent());
  EXPECT_EQ(handled.load(), 0);
  EXPECT_EQ(vclock::next_due_us(), 5000);
  vclock::advance_to(4999);
  // The worker runs on its own, so its count is read only after it has settled; 4999 is one
  // microsecond short of due.
  ASSERT_TRUE(wait_until_quiescent());
  EXPECT_EQ(handled.load(), 0);
  vclock::advance_to(5000);
  ASSERT_TRUE(wait_until_quiescent());
  EXPECT_EQ(handled.load(), 1);
  EXPECT_EQ(vclock::next_due_us(), -1);
  post_thread_message(id, make(msg::kQuit));
  t.join();
  vclock::disable();
}

}  // namespace
}  // namespace platform
