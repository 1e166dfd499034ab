// The sound device's clock as seen from its callbacks. A callback comes when the device (or the
// server behind it) asks for more, at or after the moment it made room and never before, so the
// least late of the recent callbacks gives the clock: steadier than the last callback alone,
// whose lateness would move every estimate. About 12 s of callbacks are kept (64 of 8192 frames),
// so the drift between the steady clock and the device's does not add up.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace platform {

class CallbackClock {
 public:
  static constexpr int kCallbacks = 64;

  // Forgets every callback (the device opened anew).
  void clear() {
    count_ = next_ = 0;
    last_position_ = 0;
    opening_ = true;
  }
  // A callback at `now_us` with `position` frames handed over before it; `rate` frames a second.
  void note(std::int64_t now_us, std::uint64_t position, std::int64_t rate) {
    // The position was reset since, or the callback before was the first after the open.
    if (position < last_position_ || (opening_ && count_ > 0)) {
      count_ = next_ = 0;
      opening_ = false;
    }
    last_position_ = position;
    offsets_[static_cast<std::size_t>(next_)] =
        now_us * rate / 1'000'000 - static_cast<std::int64_t>(position);
    next_ = (next_ + 1) % kCallbacks;
    count_ = std::min(count_ + 1, kCallbacks);
    offset_ = *std::min_element(offsets_.begin(), offsets_.begin() + count_);
  }
  // False before the first callback and after a reset of the position (`position` below the
  // last callback's): there is no clock then.
  bool known(std::uint64_t position) const { return count_ > 0 && position >= last_position_; }
  // The frame of the stream that the callbacks' side is at, at `now_us` (before what stays
  // between it and the speaker is taken off).
  std::int64_t frame_at(std::int64_t now_us, std::int64_t rate) const {
    return now_us * rate / 1'000'000 - offset_;
  }

 private:
  std::array<std::int64_t, kCallbacks> offsets_{};  // steady clock in frames less the position
  int next_ = 0;
  int count_ = 0;
  std::int64_t offset_ = 0;
  std::uint64_t last_position_ = 0;
  bool opening_ = true;  // no callback yet since the open, or only its first
};

}  // namespace platform
