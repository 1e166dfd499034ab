// Platform threads: creation, joining, identifiers for posting, and priorities.
//
// A ThreadId is this platform's own small number (never 0 for a live thread). Threads created
// here get theirs before they run, so the creator can post to them at once; any other thread
// (the main thread) gets one on its first call of current_thread_id().
#pragma once

#include <cstdint>

namespace platform {

using ThreadId = std::uint32_t;

ThreadId current_thread_id();

struct NativeThread {
  std::uint64_t handle = 0;  // pthread_t; 0 when there is no thread
};

// Starts `entry(arg)` on a new thread with the default stack size. `id` is written before the
// thread starts (the body may read it); `out` after. Returns once the thread has registered, so
// set_thread_priority works on it at once. Returns false (id 0) on failure.
bool create_thread(void (*entry)(void*), void* arg, NativeThread& out, ThreadId& id);

// Waits without limit for the thread to end and releases it; `t` is empty afterwards.
void join_thread(NativeThread& t);
// Lets go of a thread without waiting for it: it releases itself when it ends. `t` is empty
// afterwards.
void detach_thread(NativeThread& t);

// Device priorities run from 1 (most urgent) to 5 (lowest), 3 being normal. They map to nice
// values -10, -5, 0, 5, 10 of the thread. Returns false when the kernel refuses (an unprivileged
// user may not raise a priority) or the thread is unknown.
bool set_thread_priority(ThreadId id, int device_priority);

// CPU time (user + system) a live thread has used, in microseconds; -1 when the thread is
// unknown. For the calling thread it is getrusage(RUSAGE_THREAD); for another, that thread's
// CPU clock, which the kernel keeps from the same accounting.
std::int64_t thread_cpu_time_us(ThreadId id);

// The device priority last applied to the thread through set_thread_priority (3 if none).
int thread_priority(ThreadId id);

}  // namespace platform
