// The headless host: the same screen, windows and queues in memory, no window; nothing is shown,
// so frames are not composed. Message boxes are recorded and confirmed at once.
#pragma once

#include <condition_variable>
#include <mutex>

#include "platform/ui/host.h"

namespace platform {

class HeadlessHost : public Host {
 public:
  void block(std::int64_t deadline_us) override;
  void wake() override;
  void present(const Bitmap& screen, const Rect& area) override;
  bool shows_frames() const override { return false; }
  bool headless() const override { return true; }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool woken_ = false;
};

}  // namespace platform
