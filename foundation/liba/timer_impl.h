// The active object behind a liba::Timer; shared by the timer and the scheduler only.
#pragma once

#include <cstdint>

#include "foundation/liba/timer.h"
#include "foundation/os/active.h"

namespace liba {

class Timer::Impl : public CActive {
 public:
  explicit Impl(Timer& t) : owner(t) {}
  // Off the scheduler's timer list, then the listener.
  void run() override;
  // Off the scheduler's timer list.
  void do_cancel() override;

  Timer& owner;
  std::uint32_t due = 0;  // platform tick count (ms) at which it expires
};

}  // namespace liba
