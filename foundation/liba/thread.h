// A thread whose body is the subclass's run().
//
// Lifecycle: not started -> start() -> running -> run() returns -> ended -> join() -> not
// started. The destructor neither stops nor waits: a subclass requests the stop, wakes its body
// and joins in its own destructor.
#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/liba/inplace_impl.h"
#include "foundation/liba/nocopy.h"

namespace liba {

struct ThreadImpl;

class Thread : Nocopy {
 public:
  Thread();
  virtual ~Thread();
  virtual void run() = 0;

  // False if a thread started by this object has not been joined, or creation failed.
  bool start();
  // Sets the stop flag; does not wake the body.
  void request_stop();
  bool stop_requested() const;
  // Waits for the thread to end and releases it; returns at once when there is none.
  void join();
  // level -2 (lowest) .. +2 (highest), clamped; false when the platform refuses.
  bool set_priority(int level);

  // The platform identifier for posting to the thread's queue; 0 before start and after join.
  std::uint32_t thread_id() const;

  // The device priority (1 most urgent .. 5 lowest) that a level stands for, after clamping.
  static int platform_priority(int level);

 private:
  static void routine(void* self);

  InplaceImpl<ThreadImpl, 16, 8> impl;
  std::atomic<bool> stop;  // polled by the body; only ever false -> true while it runs
};

}  // namespace liba
