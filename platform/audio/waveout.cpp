/*
 * Plays queued buffers on an output device that callers know by a handle. The waveout_ functions
 * look the handle up in a registry and pass the call to its Device, which keeps a first-in,
 * first-out queue under its own lock. The backend pulls frames with render(), and a header that
 * leaves the queue is flagged done and posted to the notify thread. A header goes through prepare,
 * then write, and its memory and samples must stay valid until it comes back. The registry lock is
 * released before a device's lock is taken, so the two are not nested.
 */
#include "platform/audio/waveout.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "platform/audio/waveout_device.h"
#include "platform/core/queue.h"

namespace platform {
namespace waveout {

Device::Device(const WaveFormat& format, ThreadId notify, std::uintptr_t instance)
    : format_(format), notify_(notify), instance_(instance) {}

Device::~Device() = default;

void Device::set_handle(WaveOutHandle h) {
  std::lock_guard lock(mutex_);
  handle_ = h;
}

WaveOutHandle Device::handle() const {
  std::lock_guard lock(mutex_);
  return handle_;
}

// Call with mutex_ held. It reads handle_ directly because handle() would lock the mutex again.
void Device::post(std::uint32_t id, std::int64_t lparam) {
  Message m;
  m.id = id;
  m.wparam = handle_;
  m.lparam = lparam;
  post_thread_message(notify_, m);
}

void Device::post_opened() {
  std::lock_guard lock(mutex_);
  post(msg::kWaveOutOpened, static_cast<std::int64_t>(instance_));
}

WaveResult Device::prepare(WaveHeader* h) {
  std::lock_guard lock(mutex_);
  // A queued header is still being read by render(), so its flags may not be changed here.
  if (h->flags & wave_flag::kQueued) return WaveResult::still_playing;
  h->flags = (h->flags | wave_flag::kPrepared) & ~wave_flag::kDone;
  return WaveResult::ok;
}

WaveResult Device::unprepare(WaveHeader* h) {
  std::lock_guard lock(mutex_);
  if (h->flags & wave_flag::kQueued) return WaveResult::still_playing;
  h->flags &= ~wave_flag::kPrepared;
  return WaveResult::ok;
}

WaveResult Device::write(WaveHeader* h) {
  {
    std::lock_guard lock(mutex_);
    if (!(h->flags & wave_flag::kPrepared)) return WaveResult::unprepared;
    if (h->flags & wave_flag::kQueued) return WaveResult::still_playing;
    // Noted before accept_locked() decides, so a refused write is noted too, with the queue length
    // before this buffer.
    noted_locked(Op::write, h->length, queue_.size());
    // A refusal leaves the flags alone: the header is still prepared and can be offered again.
    if (!accept_locked(*h)) return WaveResult::refused;
    h->flags = (h->flags | wave_flag::kQueued) & ~wave_flag::kDone;
    // Cut to whole frames: 1002 bytes at 4 bytes a frame give 1000. Without data it is 0, and
    // render() returns the header without reading it.
    std::uint32_t usable = h->data ? h->length - h->length % format_.block_align : 0;
    bool was_empty = queue_.empty();
    queue_.push_back(Entry{h, 0, usable});
    // Only the step from empty to filled resumes the device. While it is paused this is left to
    // restart().
    if (was_empty && !paused_) resume_locked();
  }
  // Called once the inner block has released mutex_, as in the other methods that change the queue
  // or the pause.
  changed();
  return WaveResult::ok;
}

WaveResult Device::pause() {
  // Has to come before paused_ is set, since render() hands out nothing from then on.
  catch_up();
  {
    std::lock_guard lock(mutex_);
    noted_locked(Op::pause, 0, queue_.size());
    paused_ = true;
  }
  changed();
  return WaveResult::ok;
}

WaveResult Device::restart() {
  {
    std::lock_guard lock(mutex_);
    noted_locked(Op::restart, 0, queue_.size());
    if (paused_) {
      paused_ = false;
      // With an empty queue there is nothing to resume yet; the next write() does it.
      if (!queue_.empty()) resume_locked();
    }
  }
  changed();
  return WaveResult::ok;
}

WaveResult Device::reset() {
  catch_up();
  {
    std::lock_guard lock(mutex_);
    noted_locked(Op::reset, 0, queue_.size());
    // The buffers come back as done although not fully played. A paused device stays paused and
    // the level is kept.
    return_all_locked();
    position_ = 0;
  }
  changed();
  return WaveResult::ok;
}

void Device::set_volume(std::uint32_t level) {
  std::lock_guard lock(mutex_);
  noted_locked(Op::set_volume, level, queue_.size());
  level_ = level;
}

std::uint32_t Device::volume() const {
  std::lock_guard lock(mutex_);
  return level_;
}

std::uint64_t Device::position() const {
  std::lock_guard lock(mutex_);
  return position_locked();
}

std::uint64_t Device::heard() const {
  std::lock_guard lock(mutex_);
  // The smaller value is taken, so the frames reported as heard do not exceed the position.
  return std::min(heard_locked(), position_locked());
}

std::size_t Device::queued() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

std::uint64_t Device::front_frames() const {
  std::lock_guard lock(mutex_);
  // Stays 0 when the queue is empty, because the helper writes it only for a first entry.
  std::uint64_t front = 0;
  queued_frames_locked(&front);
  return front;
}

bool Device::paused() const {
  std::lock_guard lock(mutex_);
  return paused_;
}

void Device::finish_close() {
  std::lock_guard lock(mutex_);
  noted_locked(Op::close, 0, queue_.size());
  // Buffers go back before the closed message is posted, so their done messages are posted ahead
  // of it.
  return_all_locked();
  post(msg::kWaveOutClosed, static_cast<std::int64_t>(instance_));
}

void Device::complete_front_locked() {
  // Taken out first, since pop_front() destroys the entry that holds the pointer.
  WaveHeader* h = queue_.front().header;
  queue_.pop_front();
  // The flags are settled before the message is posted, so the receiver finds the header done, no
  // longer queued and still prepared.
  h->flags = (h->flags & ~wave_flag::kQueued) | wave_flag::kDone;
  post(msg::kWaveOutDone, static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(h)));
}

void Device::return_all_locked() {
  while (!queue_.empty()) complete_front_locked();
}

std::uint64_t Device::queued_frames_locked(std::uint64_t* front) const {
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < queue_.size(); ++i) {
    // Frames not yet rendered: 4000 usable bytes at offset 1000, 4 bytes a frame, leave 750.
    std::uint64_t f = (queue_[i].usable - queue_[i].offset) / format_.block_align;
    if (i == 0 && front) *front = f;
    total += f;
  }
  return total;
}

// Copies up to the requested number of frames and returns how many it wrote. When the queue runs
// dry or the device is paused, the rest of out is left untouched, so the caller has to fill it.
std::size_t Device::render(std::uint8_t* out, std::size_t frames, std::size_t* finished) {
  std::lock_guard lock(mutex_);
  if (paused_) return 0;
  const std::size_t align = format_.block_align;
  std::size_t done = 0;
  while (!queue_.empty()) {
    Entry& e = queue_.front();
    std::size_t left = (e.usable - e.offset) / align;
    // Tested before the full-output check below, so a buffer used up exactly at the end returns in
    // this call. With two buffers of 100 frames and a request for 100, the first is completed, the
    // second stays whole and finished goes up by one.
    if (left == 0) {
      complete_front_locked();
      if (finished) ++*finished;
      continue;
    }
    if (done == frames) break;
    std::size_t n = std::min(left, frames - done);
    apply_level(out + done * align, e.header->data + e.offset, n, format_, level_);
    e.offset += static_cast<std::uint32_t>(n * align);
    done += n;
    position_ += n;
  }
  return done;
}

void apply_level(std::uint8_t* dst, const std::uint8_t* src, std::size_t frames,
                 const WaveFormat& f, std::uint32_t level) {
  // The low 16 bits are the left gain and the high 16 bits the right, with 0xFFFF as full level.
  // Mono uses the left one alone.
  const std::int32_t left = static_cast<std::int32_t>(level & 0xFFFF);
  const std::int32_t right = static_cast<std::int32_t>(level >> 16);
  const std::size_t channels = f.channels;
  // At full level the bytes are copied as they are, with no arithmetic per sample.
  if (left == 0xFFFF && (channels == 1 || right == 0xFFFF)) {
    std::memcpy(dst, src, frames * f.block_align);
    return;
  }
  const std::size_t samples = frames * channels;
  for (std::size_t i = 0; i < samples; ++i) {
    std::int32_t gain = (channels == 1 || i % channels == 0) ? left : right;
    if (f.bits_per_sample == 8) {
      // 8-bit samples are unsigned around 128, so the gain applies to the distance from it. At
      // gain 0x7FFF a sample of 200 gives 72, scaled and truncated to 35, and is stored as 163.
      std::int32_t s = static_cast<std::int32_t>(src[i]) - 128;
      dst[i] = static_cast<std::uint8_t>(s * gain / 0xFFFF + 128);
    } else {
      auto s = static_cast<std::int16_t>(static_cast<std::uint16_t>(src[2 * i]) |
                                         static_cast<std::uint16_t>(src[2 * i + 1] << 8));
      // The largest product, -32768 * 65535, still fits in 32 bits, and the division brings it
      // back into the 16-bit range.
      auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>(s * gain / 0xFFFF));
      dst[2 * i] = static_cast<std::uint8_t>(v & 0xFF);
      dst[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
    }
  }
}

namespace {

std::mutex g_mutex;  // guards the registry and the backend choice
std::unordered_map<WaveOutHandle, std::shared_ptr<Device>>& devices() {
  // Allocated once and not freed, so the map is still there for calls made during static
  // destruction.
  static auto* map = new std::unordered_map<WaveOutHandle, std::shared_ptr<Device>>;
  return *map;
}
WaveOutHandle g_next_handle = 1;
std::string& backend_spec() {
  static auto* s = new std::string("auto");
  return *s;
}
FakeFactory* g_fake = nullptr;

// Hands out a shared owner, so the device outlives the call even if another thread closes the
// handle meanwhile.
std::shared_ptr<Device> find(WaveOutHandle h) {
  std::lock_guard lock(g_mutex);
  auto it = devices().find(h);
  return it == devices().end() ? nullptr : it->second;
}

bool format_ok(const WaveFormat& f) {
  // The derived fields must agree with the rest: 16-bit stereo at 44100 needs a block_align of 4
  // and 176400 bytes per second, as make_pcm_format() computes them.
  return f.format_tag == kWaveFormatPCM && (f.channels == 1 || f.channels == 2) &&
         (f.bits_per_sample == 8 || f.bits_per_sample == 16) && f.samples_per_second >= 1000 &&
         f.samples_per_second <= 192000 && f.block_align == f.channels * f.bits_per_sample / 8 &&
         f.avg_bytes_per_second == f.block_align * f.samples_per_second;
}

std::unique_ptr<Device> start_device(const WaveFormat& f, ThreadId notify,
                                     std::uintptr_t instance) {
  std::string spec;
  FakeFactory* fake;
  {
    // The choice is copied under the lock and acted on without it, so a slow device start does not
    // hold up calls on other handles.
    std::lock_guard lock(g_mutex);
    spec = backend_spec();
    fake = g_fake;
  }
  std::unique_ptr<Device> d;
  // An installed fake takes precedence over the configured backend.
  if (fake) {
    d = fake->make(f, notify, instance);
  } else if (spec == "null") {
    d = make_null_device(f, notify, instance);
  } else if (spec.rfind("wav:", 0) == 0) {
    d = make_wav_device(spec.substr(4), f, notify, instance);
  } else {
    d = make_sdl_device(f, notify, instance);
    if (!d->start()) {
      d.reset();
      // Sound that went away is to come back: the silent device would take its place for good.
      if (sdl_device_lost()) return nullptr;
      // Only "auto" falls back to the silent device; otherwise the open fails with no_device.
      if (spec != "auto") {
        // Said once: the player tries again (every second while playing is wanted).
        static std::once_flag said;
        std::call_once(said, [] {
          std::fprintf(stderr, "wave-out: no audio device opens; no sound until one does\n");
        });
        return nullptr;
      }
      static std::once_flag warned;
      std::call_once(warned, [] {
        std::fprintf(stderr, "wave-out: no audio device opens; playing silently\n");
      });
      d = make_null_device(f, notify, instance);
    } else {
      // Already started above, so it must not reach the start() below, which serves the other
      // backends and the silent fallback.
      return d;
    }
  }
  if (!d || !d->start()) return nullptr;
  return d;
}

}  // namespace

void install_fake(FakeFactory* f) {
  std::lock_guard lock(g_mutex);
  // Affects later opens only; null brings back the configured backend.
  g_fake = f;
}

}  // namespace waveout

using waveout::Device;

WaveFormat make_pcm_format(int channels, int samples_per_second, int bits_per_sample) {
  WaveFormat f;
  f.channels = static_cast<std::uint16_t>(channels);
  f.samples_per_second = static_cast<std::uint32_t>(samples_per_second);
  f.bits_per_sample = static_cast<std::uint16_t>(bits_per_sample);
  f.block_align = static_cast<std::uint16_t>(channels * bits_per_sample / 8);
  f.avg_bytes_per_second = f.block_align * f.samples_per_second;
  return f;
}

const char* to_string(WaveResult r) {
  switch (r) {
    case WaveResult::ok:
      return "ok";
    case WaveResult::invalid_handle:
      return "invalid handle";
    case WaveResult::bad_format:
      return "bad format";
    case WaveResult::no_device:
      return "no device";
    case WaveResult::unprepared:
      return "header not prepared";
    case WaveResult::still_playing:
      return "still playing";
    case WaveResult::refused:
      return "buffer refused";
    case WaveResult::invalid_param:
      return "invalid parameter";
  }
  return "?";
}

WaveResult waveout_open(WaveOutHandle* out, const WaveFormat& format, ThreadId notify,
                        std::uintptr_t instance) {
  // The handle is zeroed before the remaining checks, so a failed open leaves 0, a value that is
  // not given out.
  if (!out) return WaveResult::invalid_param;
  *out = 0;
  if (!waveout::format_ok(format)) return WaveResult::bad_format;
  // The device runs before it has a handle. Nobody can write to it yet, so no done message can go
  // out with handle 0.
  std::shared_ptr<Device> d = waveout::start_device(format, notify, instance);
  if (!d) return WaveResult::no_device;
  WaveOutHandle h;
  {
    std::lock_guard lock(waveout::g_mutex);
    h = waveout::g_next_handle++;
    // Skips 0 when the counter wraps.
    if (waveout::g_next_handle == 0) waveout::g_next_handle = 1;
    waveout::devices()[h] = d;
  }
  // Set before post_opened(), whose message carries the handle.
  d->set_handle(h);
  d->post_opened();
  *out = h;
  return WaveResult::ok;
}

// Declares d in the calling function and returns from that function when the handle is unknown, so
// it fits once per scope and only where a WaveResult is returned.
#define WAVEOUT_DEVICE_OR_FAIL(h)               \
  std::shared_ptr<Device> d = waveout::find(h); \
  if (!d) return WaveResult::invalid_handle

WaveResult waveout_prepare(WaveOutHandle h, WaveHeader* header) {
  if (!header) return WaveResult::invalid_param;
  WAVEOUT_DEVICE_OR_FAIL(h);
  return d->prepare(header);
}

WaveResult waveout_unprepare(WaveOutHandle h, WaveHeader* header) {
  if (!header) return WaveResult::invalid_param;
  WAVEOUT_DEVICE_OR_FAIL(h);
  return d->unprepare(header);
}

WaveResult waveout_write(WaveOutHandle h, WaveHeader* header) {
  if (!header) return WaveResult::invalid_param;
  WAVEOUT_DEVICE_OR_FAIL(h);
  return d->write(header);
}

WaveResult waveout_pause(WaveOutHandle h) {
  WAVEOUT_DEVICE_OR_FAIL(h);
  return d->pause();
}

WaveResult waveout_restart(WaveOutHandle h) {
  WAVEOUT_DEVICE_OR_FAIL(h);
  return d->restart();
}

WaveResult waveout_reset(WaveOutHandle h) {
  WAVEOUT_DEVICE_OR_FAIL(h);
  return d->reset();
}

WaveResult waveout_close(WaveOutHandle h) {
  std::shared_ptr<Device> d;
  {
    std::lock_guard lock(waveout::g_mutex);
    auto it = waveout::devices().find(h);
    if (it == waveout::devices().end()) return WaveResult::invalid_handle;
    d = it->second;
    // Removed first, so new calls and a second close get invalid_handle. stop() then runs without
    // the registry lock, and finish_close() returns the buffers only after it.
    waveout::devices().erase(it);
  }
  d->stop();
  d->finish_close();
  return WaveResult::ok;
}

WaveResult waveout_set_volume(WaveOutHandle h, std::uint32_t level) {
  WAVEOUT_DEVICE_OR_FAIL(h);
  d->set_volume(level);
  return WaveResult::ok;
}

WaveResult waveout_get_volume(WaveOutHandle h, std::uint32_t* level) {
  if (!level) return WaveResult::invalid_param;
  WAVEOUT_DEVICE_OR_FAIL(h);
  *level = d->volume();
  return WaveResult::ok;
}

WaveResult waveout_get_position(WaveOutHandle h, std::uint64_t* frames) {
  if (!frames) return WaveResult::invalid_param;
  WAVEOUT_DEVICE_OR_FAIL(h);
  *frames = d->position();
  return WaveResult::ok;
}

WaveResult waveout_get_heard(WaveOutHandle h, std::uint64_t* frames) {
  if (!frames) return WaveResult::invalid_param;
  WAVEOUT_DEVICE_OR_FAIL(h);
  *frames = d->heard();
  return WaveResult::ok;
}

#undef WAVEOUT_DEVICE_OR_FAIL

std::string set_waveout_backend(std::string_view spec) {
  // "wav:" needs a path behind it. The result is empty on success and the message otherwise, and
  // devices already open keep their backend.
  bool ok = spec == "auto" || spec == "sdl" || spec == "null" ||
            (spec.substr(0, 4) == "wav:" && spec.size() > 4);
  if (!ok) {
    return "bad audio backend '" + std::string(spec) + "' (expected auto, sdl, null or wav:PATH)";
  }
  if (spec.substr(0, 4) == "wav:") waveout::forget_captures(std::string(spec.substr(4)));
  std::lock_guard lock(waveout::g_mutex);
  waveout::backend_spec() = std::string(spec);
  return {};
}

std::string waveout_backend() {
  std::lock_guard lock(waveout::g_mutex);
  return waveout::backend_spec();
}

void waveout_warm_up() {
  // Works on a copy, so the registry lock is not held during the warm-up. The null and WAV
  // backends need none.
  const std::string spec = waveout_backend();
  if (spec == "auto" || spec == "sdl") waveout::warm_up_sdl();
}

}  // namespace platform
