#include "audio/player_pcm.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "foundation/liba/mutex.h"
#include "foundation/liba/thread.h"
#include "foundation/os/log.h"
#include "platform/audio/waveout.h"
#include "platform/core/clock.h"
#include "platform/core/queue.h"

namespace audio {
namespace {

constexpr int kBuffers = 6;
constexpr int kBufferMs = 50;
constexpr int kPullFrames = 4096;
// The player's own requests; only its thread's queue ever sees them. kWakeUp comes from play()
// and pause(); kReopen is the thread's own wake-up after a close; kRetry comes from RetryHooks
// when a device that went away is due to be tried again.
constexpr std::uint32_t kWakeUp = platform::msg::kUser + 1;
constexpr std::uint32_t kReopen = platform::msg::kUser + 2;
constexpr std::uint32_t kRetry = platform::msg::kUser + 3;
constexpr std::int64_t kRetryUs = 1'000'000;

// The player queue's one timer: kRetry once the platform clock reaches `due_us`. The thread
// sleeps until then (under virtual time the clock's driver steps to it), so a device that stays
// away costs one attempt a second and nothing in between.
class RetryHooks : public platform::QueueHooks {
 public:
  bool generate(platform::Message& out) override {
    const std::int64_t due = due_us.load();
    if (due < 0 || platform::now_us() < due) return false;
    due_us = -1;
    out = platform::Message{};
    out.id = kRetry;
    return true;
  }
  std::int64_t next_due_us() override { return due_us.load(); }
  void block(std::int64_t deadline_us) override {
    std::unique_lock lock(mutex);
    const auto woken_up = [&] { return woken; };
    if (deadline_us < 0) {
      cv.wait(lock, woken_up);
    } else {
      cv.wait_for(lock, std::chrono::microseconds(deadline_us - platform::now_us()), woken_up);
    }
    woken = false;
  }
  void wake() override {
    std::lock_guard lock(mutex);
    woken = true;
    cv.notify_all();
  }

  std::atomic<std::int64_t> due_us{-1};  // set on the player thread, read by the clock's driver

 private:
  std::mutex mutex;
  std::condition_variable cv;
  bool woken = false;
};

// One line on standard error and in the log.
void say(const char* line) {
  std::fprintf(stderr, "%s\n", line);
  std::u16string text(line, line + std::strlen(line));
  text += u"\n";
  os::get_log() << text;  // one write: lines from other threads never cut into it
}

}  // namespace

// Everything below runs on the player thread under owner->mutex, except where a function says
// it is the caller's.
class PlayerPCMImpl : public liba::Thread {
 public:
  explicit PlayerPCMImpl(PlayerPCM* o) : owner(o) {
    ready.reset();
    if (!start()) ready.set();  // no thread: requests fail to post instead of waiting forever
  }

  ~PlayerPCMImpl() override {
    ready.wait();  // a wake-up posted before the queue exists would be lost
    request_stop();
    post_wake_up();
    join();
  }

  void run() override;

  bool post_wake_up(std::uint32_t id = kWakeUp) {
    platform::Message m;
    m.id = id;
    return platform::post_thread_message(thread_id(), m);
  }

  // Caller's thread, under the lock.
  void apply_volume() {
    const auto level = static_cast<std::uint32_t>(volume * 65535.0);
    platform::waveout_set_volume(device, level | level << 16);
  }

  platform::WaveOutHandle device = 0;
  platform::WaveHeader headers[kBuffers];
  double volume = 1.0;
  int latency_offset_ms = 0;
  PlayerPCM* owner;
  int format_channels = 0, format_bits = 0, format_rate = 0;
  int buffer_bytes = 0;
  std::int64_t frames_pulled = 0;  // 64-bit: 2^31 frames are 13.5 hours at 44100 Hz
  PCMData pending;
  liba::Event ready;
  int state = 0;
  bool device_paused = false;
  int refused_passes = 0;    // fill passes in a row whose every buffer the device refused
  bool device_gone = false;  // playing is wanted and no device plays: retrying, already said
  RetryHooks retry;
  std::atomic<bool> play_requested{false};
  std::atomic<bool> pause_requested{false};
  std::atomic<bool> flush_requested{false};

 private:
  void on_wake_up();
  void open_device();
  void on_opened(platform::WaveOutHandle h);
  void on_done(platform::WaveHeader* h);
  void on_closed();
  void feed_or_close();
  bool fill();  // true on a shortfall
  bool all_free() const;
  bool wants_sound() const { return play_requested && !pause_requested; }
  void retry_later();
  void pull_pending() {
    pending = owner->pull(kPullFrames);
    frames_pulled += pending.frames();
  }
  bool pending_matches_device() const {
    return pending.samples_per_second == format_rate && pending.channels == format_channels &&
           pending.bits_per_sample == format_bits;
  }

  std::unique_ptr<std::uint8_t[]> arrays[kBuffers];
  platform::WaveOutHandle opened_handle = 0;  // what the last open returned, for shutdown
};

void PlayerPCMImpl::run() {
  set_priority(+1);
  platform::ensure_message_queue();
  platform::set_queue_hooks(&retry);
  platform::Message m;
  platform::peek_message(m, false);
  ready.set();
  while (!stop_requested()) {
    if (!platform::get_message(m)) break;
    liba::ScopedLock lock(owner->mutex);
    switch (m.id) {
      case platform::msg::kWaveOutOpened:
        on_opened(static_cast<platform::WaveOutHandle>(m.wparam));
        break;
      case platform::msg::kWaveOutDone:
        on_done(reinterpret_cast<platform::WaveHeader*>(static_cast<std::intptr_t>(m.lparam)));
        break;
      case platform::msg::kWaveOutClosed:
        if (state == 2) on_closed();
        break;
      case kWakeUp:
        refused_passes = 0;  // a new request: try the device again, now
        retry.due_us = -1;
        on_wake_up();
        break;
      case kReopen:
      case kRetry:
        on_wake_up();
        break;
      default:
        break;
    }
  }
  liba::ScopedLock lock(owner->mutex);
  // The opened message may still be queued: close what the open returned as well.
  platform::WaveOutHandle h = device ? device : opened_handle;
  if (h) {
    platform::waveout_reset(h);
    platform::waveout_close(h);
  }
  device = 0;
  opened_handle = 0;
  platform::set_queue_hooks(nullptr);  // before `retry` goes with the player
}

void PlayerPCMImpl::on_wake_up() {
  if (play_requested && state == 0) {
    if (pending.empty()) pull_pending();
    if (!pending.empty()) {
      format_rate = pending.samples_per_second;
      format_channels = pending.channels;
      format_bits = pending.bits_per_sample;
      state = 1;
      open_device();
    }
  }
  if (flush_requested.exchange(false) && device && state == 1) {
    // Every queued buffer comes back as done and is filled again from the provider's next block.
    platform::waveout_reset(device);
    pending = PCMData{};
    frames_pulled = 0;
  }
  if (pause_requested && !device_paused) {
    platform::waveout_pause(device);
    device_paused = true;
  } else if (!pause_requested && device_paused) {
    platform::waveout_restart(device);
    device_paused = false;
  }
}

void PlayerPCMImpl::open_device() {
  if (device || opened_handle) return;
  const int align = block_align(format_channels, format_bits);
  platform::WaveFormat f;
  f.format_tag = platform::kWaveFormatPCM;
  f.channels = static_cast<std::uint16_t>(format_channels);
  f.samples_per_second = static_cast<std::uint32_t>(format_rate);
  f.bits_per_sample = static_cast<std::uint16_t>(format_bits);
  f.block_align = static_cast<std::uint16_t>(align);
  f.avg_bytes_per_second = static_cast<std::uint32_t>(align * format_rate);
  f.extra_size = 0;
  if (platform::waveout_open(&opened_handle, f, thread_id(),
                             reinterpret_cast<std::uintptr_t>(this)) != platform::WaveResult::ok) {
    // No device-opened message will come. Idle again (silent), trying again a second later;
    // `pending` waits for the device.
    state = 0;
    format_rate = format_channels = format_bits = 0;
    retry_later();
    return;
  }
  const int bytes = align * (format_rate * kBufferMs / 1000);
  if (bytes != buffer_bytes) {
    for (int i = 0; i < kBuffers; ++i) {
      arrays[i] = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(std::max(bytes, 1)));
      headers[i].data = arrays[i].get();
    }
    buffer_bytes = bytes;
  }
  for (platform::WaveHeader& h : headers) h.user = 0;
  // The new device plays `pending` first: it was pulled and is not yet heard, so it counts.
  frames_pulled = pending.frames();
}

void PlayerPCMImpl::on_opened(platform::WaveOutHandle h) {
  device = h;
  apply_volume();
  // A pause that came while the device was opening found no device to pause.
  if (device_paused) platform::waveout_pause(device);
  feed_or_close();
}

void PlayerPCMImpl::on_done(platform::WaveHeader* h) {
  if (h < headers || h >= headers + kBuffers) return;
  h->user = 0;
  platform::waveout_unprepare(device, h);
  feed_or_close();
}

void PlayerPCMImpl::feed_or_close() {
  if (state == 1) {
    const bool shortfall = fill();
    const bool none_queued = std::none_of(std::begin(headers), std::end(headers),
                                          [](const platform::WaveHeader& h) { return h.user; });
    if (none_queued) {
      // The device refused every buffer: no done message will come to feed it again. Drain and
      // close as if the provider had run dry; the close's wake-up opens it anew.
      ++refused_passes;
      state = 2;
    } else {
      refused_passes = 0;
      if (device_gone) {
        device_gone = false;
        say("wave-out: the audio device is back; playing on");
      }
      if (!shortfall) return;
      state = 2;
    }
  }
  // Also right after a shortfall: when the device refused every buffer, no done message will
  // come to finish the draining.
  if (state == 2 && all_free()) {
    platform::waveout_close(device);
  }
}

void PlayerPCMImpl::on_closed() {
  for (platform::WaveHeader& h : headers) {
    if (h.user) {
      h.user = 0;
      platform::waveout_unprepare(device, &h);
    }
  }
  state = 0;
  frames_pulled = 0;
  format_rate = format_channels = format_bits = 0;
  device = 0;
  opened_handle = 0;
  // A block of a new format waiting in `pending` opens the device again. A device that refused
  // a whole pass again right after reopening (an SDL device whose sound server went away) is
  // tried again a second later instead of in a busy loop.
  if (refused_passes < 2) {
    post_wake_up(kReopen);
  } else {
    retry_later();
  }
}

void PlayerPCMImpl::retry_later() {
  if (!wants_sound()) return;  // stopped: the next play() tries
  if (!device_gone) {
    device_gone = true;
    say("wave-out: the sound stopped: no audio device plays; trying again every second");
  }
  retry.due_us = platform::now_us() + kRetryUs;
}

bool PlayerPCMImpl::all_free() const {
  if (state == 1) return false;
  return std::all_of(std::begin(headers), std::end(headers),
                     [](const platform::WaveHeader& h) { return h.user == 0; });
}

bool PlayerPCMImpl::fill() {
  for (platform::WaveHeader& h : headers) {
    if (h.user) continue;
    // A block of a new format that came just as the last buffer filled up belongs to the next
    // opening, not to this device.
    if (!pending.empty() && !pending_matches_device()) return true;
    std::uint32_t length = 0;
    auto room = static_cast<std::uint32_t>(buffer_bytes);
    for (;;) {
      const std::uint32_t n = std::min(pending.data.length(), room);
      if (n > 0) std::memcpy(h.data + length, pending.data.data(), n);
      length += n;
      room -= n;
      pending.data = pending.data.slice(n, pending.data.length() - n);
      if (pending.empty()) {
        pull_pending();
        if (pending.empty() || !pending_matches_device()) break;
      }
      if (room == 0) break;
    }
    h.length = length;
    h.user = 1;
    if (platform::waveout_prepare(device, &h) != platform::WaveResult::ok ||
        platform::waveout_write(device, &h) != platform::WaveResult::ok) {
      h.user = 0;  // refused: free again, so draining can complete
    }
    if (room > 0) return true;
  }
  return false;
}

PlayerPCM::PlayerPCM() : impl(new PlayerPCMImpl(this)) {}

PlayerPCM::~PlayerPCM() {
  delete impl;
}

void PlayerPCM::on_data(const PCMData&) {
  os::fatal_error(u"PlayerPCM::on_data", u"on_data unexpected - player is active object");
}

bool PlayerPCM::play() {
  impl->ready.wait();
  impl->play_requested = true;
  impl->pause_requested = false;
  return impl->post_wake_up();
}

bool PlayerPCM::play_fresh() {
  impl->ready.wait();
  impl->flush_requested = true;
  return play();
}

bool PlayerPCM::pause() {
  impl->ready.wait();
  impl->pause_requested = true;
  return impl->post_wake_up();
}

void PlayerPCM::set_volume(double v) {
  liba::ScopedLock lock(mutex);
  v = std::clamp(v, 0.0, 1.0);
  if (!(v == v)) v = 0.0;  // NaN
  impl->volume = v;
  if (impl->device) impl->apply_volume();
}

double PlayerPCM::volume() {
  liba::ScopedLock lock(mutex);
  return impl->volume;
}

int PlayerPCM::buffered_frames() {
  liba::ScopedLock lock(mutex);
  if (!impl->device) return 0;
  std::uint64_t heard = 0;
  if (platform::waveout_get_heard(impl->device, &heard) != platform::WaveResult::ok) return 0;
  const std::int64_t offset =
      static_cast<std::int64_t>(impl->latency_offset_ms) * impl->format_rate / 1000;
  const std::int64_t left = impl->frames_pulled - static_cast<std::int64_t>(heard) + offset;
  return left > 0 ? static_cast<int>(left) : 0;
}

void PlayerPCM::set_latency_offset_ms(int ms) {
  liba::ScopedLock lock(mutex);
  impl->latency_offset_ms = ms;
}

int PlayerPCM::latency_offset_ms() {
  liba::ScopedLock lock(mutex);
  return impl->latency_offset_ms;
}

int PlayerPCM::state() {
  liba::ScopedLock lock(mutex);
  return impl->state;
}

}  // namespace audio
