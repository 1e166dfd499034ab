/*
 * Lets the UI thread sleep on a condition variable; the flag set by wake() stays set until a
 * block() consumes it, so a wake that comes before the wait is not lost.
 */
#include "platform/ui/host_headless.h"

#include <chrono>

#include "platform/core/clock.h"

namespace platform {

void HeadlessHost::block(std::int64_t deadline_us) {
  std::unique_lock lock(mutex_);
  auto ready = [&] { return woken_; };
  if (deadline_us < 0) {
    cv_.wait(lock, ready);
  } else {
    cv_.wait_for(lock, std::chrono::microseconds(std::max<std::int64_t>(0, deadline_us - now_us())),
                 ready);
  }
  woken_ = false;
}

void HeadlessHost::wake() {
  std::lock_guard lock(mutex_);
  woken_ = true;
  cv_.notify_all();
}

void HeadlessHost::present(const Bitmap&, const Rect&) {}

}  // namespace platform
