/*
 * Keeps one message queue per thread, found by ThreadId in a shared registry, so that a thread can
 * wait on its own queue while others post to it. get_message() takes posted messages first, then
 * asks the hooks to generate one, and only then marks the queue idle and blocks; a post or a wake
 * clears that mark. The idle marks together tell wait_until_quiescent() that the other threads
 * have run out of work. Where locks nest, the order is g_idle_mutex, then g_registry_mutex, then a
 * queue's own mutex.
 */
#include "platform/core/queue.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/queue_internal.h"

namespace platform {
namespace {

// `mutex` guards the fields below `cv`. The registry, the owning thread and a caller that has
// looked the queue up share ownership, so a post that races with the thread's end still works on a
// live Queue.
struct Queue {
  std::mutex mutex;
  std::condition_variable cv;
  std::deque<Message> posted;
  QueueHooks* hooks = nullptr;
  bool idle = false;          // its thread waits and has nothing to do
  bool wake_pending = false;  // wake_thread() or the clock asked it to look again
};

std::mutex g_registry_mutex;
std::unordered_map<ThreadId, std::shared_ptr<Queue>>& registry() {
  static auto* map = new std::unordered_map<ThreadId, std::shared_ptr<Queue>>;
  return *map;
}

// Signalled whenever a queue becomes idle, for wait_until_quiescent().
std::mutex g_idle_mutex;
std::condition_variable g_idle_cv;

void notify_idle() {
  std::lock_guard lock(g_idle_mutex);
  g_idle_cv.notify_all();
}

// The thread_local instance is destroyed as its thread ends, which takes the queue out of the
// registry; later posts to that id return false.
struct QueueOwner {
  std::shared_ptr<Queue> queue;
  ThreadId id = 0;
  ~QueueOwner() {
    if (!queue) return;
    {
      std::lock_guard lock(g_registry_mutex);
      registry().erase(id);
    }
    // Under g_idle_mutex, like every idle signal: a waiter that has just found this queue busy
    // holds it until it waits, so the signal cannot fall between its check and its wait.
    notify_idle();
  }
};
thread_local QueueOwner t_owner;

Queue& own_queue() {
  if (!t_owner.queue) {
    t_owner.queue = std::make_shared<Queue>();
    t_owner.id = current_thread_id();
    std::lock_guard lock(g_registry_mutex);
    registry()[t_owner.id] = t_owner.queue;
  }
  return *t_owner.queue;
}

std::shared_ptr<Queue> find_queue(ThreadId id) {
  std::lock_guard lock(g_registry_mutex);
  auto it = registry().find(id);
  return it == registry().end() ? nullptr : it->second;
}

// Marks the queue busy and makes its thread look again. Called with no queue lock held.
void poke(Queue& q) {
  QueueHooks* hooks;
  {
    std::lock_guard lock(q.mutex);
    q.idle = false;
    // Set under the mutex that guards the waiter's test, so a wake that comes just before the wait
    // stays recorded instead of being lost.
    q.wake_pending = true;
    hooks = q.hooks;
  }
  if (hooks) hooks->wake();
  q.cv.notify_all();
}

}  // namespace

void ensure_message_queue() {
  own_queue();
}

void set_queue_hooks(QueueHooks* hooks) {
  Queue& q = own_queue();
  std::lock_guard lock(q.mutex);
  q.hooks = hooks;
}

bool post_thread_message(ThreadId thread, const Message& m) {
  std::shared_ptr<Queue> q = find_queue(thread);
  if (!q) return false;
  QueueHooks* hooks;
  {
    std::lock_guard lock(q->mutex);
    Message copy = m;
    // Replaces whatever time the caller had put in the message.
    copy.time = tick_count();
    q->posted.push_back(copy);
    q->idle = false;
    hooks = q->hooks;
  }
  // A thread with hooks sleeps in their block(), one without sleeps on the condition variable, so
  // both are signalled.
  if (hooks) hooks->wake();
  q->cv.notify_all();
  return true;
}

bool peek_message(Message& out, bool remove) {
  Queue& q = own_queue();
  QueueHooks* hooks;
  {
    std::lock_guard lock(q.mutex);
    if (!q.posted.empty()) {
      out = q.posted.front();
      if (remove) q.posted.pop_front();
      return true;
    }
    hooks = q.hooks;
  }
  // Called without the queue's lock, so generate() can itself post to this queue.
  if (hooks && hooks->generate(out)) {
    if (!remove) {
      std::lock_guard lock(q.mutex);
      // A generated message exists only in `out`; without this a look that does not remove would
      // lose it. At the front, it is the next one taken.
      q.posted.push_front(out);
    }
    return true;
  }
  return false;
}

bool peek_posted_message(Message& out, WindowHandle window, std::uint32_t first, std::uint32_t last,
                         bool remove) {
  Queue& q = own_queue();
  std::lock_guard lock(q.mutex);
  // Takes the oldest match; messages that do not match keep their places.
  for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
    if ((window != 0 && it->window != window) || it->id < first || it->id > last) continue;
    out = *it;
    if (remove) q.posted.erase(it);
    return true;
  }
  return false;
}

bool get_message(Message& out) {
  Queue& q = own_queue();
  for (;;) {
    QueueHooks* hooks;
    {
      std::lock_guard lock(q.mutex);
      q.idle = false;
      // Cleared before looking for work, so a wake that arrives during generate() or next_due_us()
      // sets it again and the check below loops instead of sleeping.
      q.wake_pending = false;
      if (!q.posted.empty()) {
        out = q.posted.front();
        q.posted.pop_front();
        return out.id != msg::kQuit;
      }
      hooks = q.hooks;
    }
    if (hooks && hooks->generate(out)) return out.id != msg::kQuit;

    std::int64_t deadline = hooks ? hooks->next_due_us() : -1;
    {
      std::lock_guard lock(q.mutex);
      // Catches posts and wakes that came after the first look, under the same lock that sets
      // `idle`, so the queue is not marked idle over work that is already there.
      if (!q.posted.empty() || q.wake_pending) continue;
      q.idle = true;
    }
    notify_idle();
    // Under virtual time a deadline is reached only through vclock::advance_to(), which wakes
    // every queue; the wall clock plays no part.
    std::int64_t real_deadline = vclock::enabled() ? -1 : deadline;
    if (hooks) {
      hooks->block(real_deadline);
    } else {
      std::unique_lock lock(q.mutex);
      auto ready = [&] { return !q.posted.empty() || q.wake_pending; };
      if (real_deadline < 0) {
        q.cv.wait(lock, ready);
      } else {
        // A deadline that has already passed gives a negative duration, and the wait ends at once.
        q.cv.wait_for(lock, std::chrono::microseconds(real_deadline - now_us()), ready);
      }
    }
    std::lock_guard lock(q.mutex);
    // A wait that ends on its deadline has had no post or wake to clear the mark.
    q.idle = false;
  }
}

void post_quit_message(int exit_code) {
  Message m;
  m.id = msg::kQuit;
  m.wparam = static_cast<std::uint64_t>(exit_code);
  post_thread_message(current_thread_id(), m);
}

void wake_thread(ThreadId thread) {
  if (std::shared_ptr<Queue> q = find_queue(thread)) poke(*q);
}

bool queues_quiescent() {
  ThreadId self = current_thread_id();
  std::lock_guard lock(g_registry_mutex);
  for (auto& [id, q] : registry()) {
    // The caller is running, so its own queue is not idle and would make the answer false.
    if (id == self) continue;
    std::lock_guard qlock(q->mutex);
    if (!q->idle || !q->posted.empty() || q->wake_pending) return false;
  }
  return true;
}

bool wait_until_quiescent(int real_timeout_ms) {
  auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(real_timeout_ms);
  std::unique_lock lock(g_idle_mutex);
  while (!queues_quiescent()) {
    // One last check, since the queues may have fallen quiet just as the time ran out.
    if (g_idle_cv.wait_until(lock, give_up) == std::cv_status::timeout) return queues_quiescent();
  }
  return true;
}

namespace detail {

void wake_all_queues() {
  // Collected first and poked after the registry lock is released, so a hook's wake() may use the
  // registry; the shared pointers keep each queue alive if its thread ends meanwhile.
  std::vector<std::shared_ptr<Queue>> all;
  {
    std::lock_guard lock(g_registry_mutex);
    for (auto& [id, q] : registry()) all.push_back(q);
  }
  for (auto& q : all) poke(*q);
}

std::int64_t earliest_queue_deadline() {
  std::vector<std::shared_ptr<Queue>> all;
  {
    std::lock_guard lock(g_registry_mutex);
    for (auto& [id, q] : registry()) all.push_back(q);
  }
  std::int64_t best = -1;
  for (auto& q : all) {
    // Under the queue's lock, so set_queue_hooks(nullptr) waits for a call in progress.
    std::lock_guard qlock(q->mutex);
    std::int64_t due = q->hooks ? q->hooks->next_due_us() : -1;
    if (due >= 0 && (best < 0 || due < best)) best = due;
  }
  return best;
}

}  // namespace detail
}  // namespace platform
