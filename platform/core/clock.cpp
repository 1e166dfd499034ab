/*
 * Serves one microsecond time value, taken either from the steady clock or from a settable
 * counter, as an atomic flag selects. In virtual time next_due_us() finds the earliest pending
 * moment and advance_to() moves the counter there, lets the registered sources deliver, then pokes
 * the message queues so their threads look at their deadlines again. The source list has its own
 * mutex, which is held across the calls into the sources.
 */
#include "platform/core/clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

#include "platform/core/queue_internal.h"

namespace platform {
namespace {

const auto g_start = std::chrono::steady_clock::now();
std::atomic<bool> g_virtual{false};
std::atomic<std::int64_t> g_virtual_now{0};

std::mutex g_sources_mutex;
// Allocated once and never freed, so a source can still unregister while static objects are being
// destroyed.
std::vector<DueSource*>& sources() {
  static auto* v = new std::vector<DueSource*>;
  return *v;
}

}  // namespace

std::int64_t now_us() {
  if (g_virtual.load(std::memory_order_acquire)) return g_virtual_now.load();
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                               g_start)
      .count();
}

std::int64_t monotonic_us(std::int64_t now) {
  return std::chrono::duration_cast<std::chrono::microseconds>(g_start.time_since_epoch()).count() +
         now;
}

std::uint32_t tick_count() {
  return static_cast<std::uint32_t>(now_us() / 1000);
}

namespace vclock {

void enable(std::int64_t start_us) {
  // Stored before the flag is released, so a thread that sees virtual time switched on also sees
  // this start value.
  g_virtual_now.store(start_us);
  g_virtual.store(true, std::memory_order_release);
}

void disable() {
  g_virtual.store(false, std::memory_order_release);
}

bool enabled() {
  return g_virtual.load(std::memory_order_acquire);
}

void advance_to(std::int64_t t) {
  std::int64_t now = g_virtual_now.load();
  // An earlier `t` leaves the counter alone, yet delivery still runs: at 500, advance_to(300)
  // stays at 500 and delivers what is due by 500.
  if (t > now) g_virtual_now.store(t);
  now = g_virtual_now.load();
  {
    // Held while sources deliver, so remove_source() never returns during a delivery.
    std::lock_guard lock(g_sources_mutex);
    // The mutex is not recursive, so on_time() must not add or remove sources on this thread.
    for (DueSource* s : sources()) {
      std::int64_t due = s->next_due_us();
      if (due >= 0 && due <= now) s->on_time(now);
    }
  }
  detail::wake_all_queues();
}

void add_source(DueSource* s) {
  std::lock_guard lock(g_sources_mutex);
  sources().push_back(s);
}

void remove_source(DueSource* s) {
  std::lock_guard lock(g_sources_mutex);
  auto& v = sources();
  v.erase(std::remove(v.begin(), v.end(), s), v.end());
}

std::int64_t next_due_us() {
  std::int64_t best = detail::earliest_queue_deadline();
  std::lock_guard lock(g_sources_mutex);
  for (DueSource* s : sources()) {
    std::int64_t due = s->next_due_us();
    // A negative `best` means none so far: due times -1, 900, 400 give -1, then 900, then 400.
    if (due >= 0 && (best < 0 || due < best)) best = due;
  }
  return best;
}

}  // namespace vclock
}  // namespace platform
