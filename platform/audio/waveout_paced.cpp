// Clock pacing shared by the silent and the capture backends: a buffer's frames are played at
// the format's rate from the moment the device starts consuming, so the position and the
// buffer-done messages follow the platform clock (real or virtual).
#include <algorithm>

#include "platform/audio/waveout_device.h"

namespace platform::waveout {
namespace {

constexpr std::int64_t kMicros = 1'000'000;
// In real time the pacer finishes buffers in batches, as a sound card's callbacks do: at most
// this often, so a player's short buffers do not wake two threads each. The position still
// follows the clock between wake-ups; only the done messages wait.
constexpr std::int64_t kPaceUs = 150'000;

}  // namespace

// A device is normally stopped by close; one that was started and never closed must not leave
// its pacing thread running or stay among the clock's sources.
ClockPacedDevice::~ClockPacedDevice() {
  if (started_) stop_pacing();
}

bool ClockPacedDevice::start() {
  if (!open_sink()) return false;
  virtual_ = vclock::enabled();
  if (virtual_) {
    vclock::add_source(this);
  } else {
    pacer_ = std::thread([this] { pace(); });
  }
  started_ = true;
  return true;
}

void ClockPacedDevice::stop_pacing() {
  started_ = false;
  if (virtual_) {
    vclock::remove_source(this);  // returns only when no delivery is running
  } else if (pacer_.joinable()) {
    {
      std::lock_guard lock(pace_mutex_);
      quit_ = true;
    }
    pace_cv_.notify_all();
    pacer_.join();
  }
}

void ClockPacedDevice::stop() {
  if (!started_) return;
  catch_up();  // what was heard up to the close belongs to the capture
  stop_pacing();
  close_sink(now_us());
}

void ClockPacedDevice::resume_locked() {
  anchor_us_ = now_us();
  anchor_frames_ = position_;
}

// A write behind the first buffer does not move the pacer's next wake-up: only a change that
// makes something due earlier than it sleeps for wakes it (each buffer would cost two wake-ups).
std::int64_t ClockPacedDevice::batched(std::int64_t due) const {
  return due < 0 ? due : std::max(due, delivered_us_.load() + kPaceUs);
}

void ClockPacedDevice::changed() {
  const std::int64_t due = virtual_ ? next_due_us() : batched(next_due_us());
  {
    std::lock_guard lock(pace_mutex_);
    const bool earlier = due >= 0 && (sleeping_until_ == kForever || due < sleeping_until_);
    if (sleeping_until_ != kBusy && !earlier) return;
    kicked_ = true;
  }
  pace_cv_.notify_all();
}

void ClockPacedDevice::catch_up() {
  deliver(now_us());
}

std::uint64_t ClockPacedDevice::due_frames_locked(std::int64_t now) const {
  const std::uint64_t rate = format().samples_per_second;
  const std::int64_t elapsed = std::max<std::int64_t>(0, now - anchor_us_);
  return anchor_frames_ + static_cast<std::uint64_t>(elapsed) * rate / kMicros;
}

std::uint64_t ClockPacedDevice::position_locked() const {
  if (paused_ || !has_queued_locked()) return position_;
  const std::uint64_t queued = queued_frames_locked(nullptr);
  return std::clamp(due_frames_locked(now_us()), position_, position_ + queued);
}

std::int64_t ClockPacedDevice::next_due_us() {
  std::lock_guard lock(mutex_);
  if (paused_) return -1;
  std::uint64_t front = 0;
  if (!has_queued_locked()) return -1;
  queued_frames_locked(&front);
  // The first buffer ends when `front` more frames have played.
  std::uint64_t target = position_ + front;
  std::uint64_t rate = format().samples_per_second;
  std::uint64_t frames_from_anchor = target - anchor_frames_;
  return anchor_us_ + static_cast<std::int64_t>((frames_from_anchor * kMicros + rate - 1) / rate);
}

void ClockPacedDevice::on_time(std::int64_t now) {
  deliver(now);
}

void ClockPacedDevice::deliver(std::int64_t now) {
  std::lock_guard serial(deliver_mutex_);
  std::size_t frames;
  Heard when;
  {
    std::lock_guard lock(mutex_);
    if (paused_) return;
    const std::uint64_t due = due_frames_locked(now);
    frames = due > position_ ? static_cast<std::size_t>(due - position_) : 0;
    when = {anchor_us_, position_ > anchor_frames_ ? position_ - anchor_frames_ : 0};
  }
  // Capped so a long stall does not allocate without bound; what was not queued is not played.
  frames = std::min<std::size_t>(frames, 1u << 20);
  scratch_.resize(frames * format().block_align);
  std::size_t n = render(scratch_.data(), frames);
  if (n > 0) played(scratch_.data(), n * format().block_align, when);
}

void ClockPacedDevice::pace() {
  std::unique_lock lock(pace_mutex_);
  while (!quit_) {
    kicked_ = false;
    sleeping_until_ = kBusy;  // what it reads next may already be stale
    lock.unlock();
    std::int64_t due = next_due_us();
    due = batched(due);
    std::int64_t now = now_us();
    if (due >= 0 && due <= now) {
      delivered_us_ = now;
      deliver(now);
      lock.lock();
      continue;
    }
    lock.lock();
    auto woken = [this] { return quit_ || kicked_; };
    sleeping_until_ = due < 0 ? kForever : due;
    if (due < 0) {
      pace_cv_.wait(lock, woken);
    } else {
      pace_cv_.wait_for(lock, std::chrono::microseconds(due - now), woken);
    }
  }
}

}  // namespace platform::waveout
