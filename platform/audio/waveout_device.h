// Inside the wave-out device: the part every backend shares (the ordered buffer queue, pause,
// level, position, notifications) and the clock pacing of the silent and capture backends.
// Not for users outside platform/.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/waveout.h"
#include "platform/core/clock.h"

namespace platform::waveout {

// One open device. The backend subclass decides how fast buffers are consumed: it calls
// render() from its playing thread (the SDL callback, a pacing thread, the clock's delivery, a
// test), and render() returns finished buffers to the writer.
class Device {
 public:
  Device(const WaveFormat& format, ThreadId notify, std::uintptr_t instance);
  virtual ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // Backend hooks. start() and stop() are called without the device lock. After stop() returns,
  // render() is not called any more.
  virtual bool start() = 0;
  virtual void stop() = 0;
  // Under the lock: may refuse a buffer (the fake injects that fault).
  virtual bool accept_locked(const WaveHeader&) { return true; }
  // Under the lock: the device goes from not consuming to consuming (a write to an empty queue,
  // a restart with buffers queued).
  virtual void resume_locked() {}
  // Under the lock: a request arrived (`value`: the write's length or the level; `queued`: the
  // buffers queued at that moment). The fake records them.
  enum class Op { write, pause, restart, reset, close, set_volume };
  virtual void noted_locked(Op, std::uint32_t /*value*/, std::size_t /*queued*/) {}
  // Without the lock: something the playing thread waits for changed.
  virtual void changed() {}
  // Without the lock: about to stop consuming (pause, reset, close); the clock-paced backends
  // play up to now first, so what was heard before is not lost.
  virtual void catch_up() {}
  // Under the lock: the frames played so far. The base counts what render() consumed.
  virtual std::uint64_t position_locked() const { return position_; }
  // Under the lock: the frames heard so far, at most the position. Exact where the device itself
  // is the speaker; the SDL backend estimates what is still on the way.
  virtual std::uint64_t heard_locked() const { return position_locked(); }

  WaveResult prepare(WaveHeader* h);
  WaveResult unprepare(WaveHeader* h);
  WaveResult write(WaveHeader* h);
  WaveResult pause();
  WaveResult restart();
  WaveResult reset();
  void set_volume(std::uint32_t level);
  std::uint32_t volume() const;
  std::uint64_t position() const;
  std::uint64_t heard() const;

  // After stop(): returns every queued buffer and posts kWaveOutClosed.
  void finish_close();

  void set_handle(WaveOutHandle h);
  WaveOutHandle handle() const;
  void post_opened();

  // Consumes up to `frames` frames, writing them with the level applied to `out` (which has room
  // for that many frames). Finished buffers (also empty ones) are reported on the way. Returns
  // the frames written; a paused device writes none.
  // `finished`, when given, is increased by the number of buffers returned.
  std::size_t render(std::uint8_t* out, std::size_t frames, std::size_t* finished = nullptr);

  const WaveFormat& format() const { return format_; }
  std::size_t queued() const;
  std::uint64_t front_frames() const;  // frames left in the first queued buffer
  bool paused() const;

 protected:
  // Frames still to play in the queued buffers, the first buffer's alone in `front`.
  std::uint64_t queued_frames_locked(std::uint64_t* front) const;
  void return_all_locked();
  bool has_queued_locked() const { return !queue_.empty(); }

  mutable std::mutex mutex_;
  bool paused_ = false;
  std::uint64_t position_ = 0;

 private:
  struct Entry {
    WaveHeader* header;
    std::uint32_t offset;  // bytes already played
    std::uint32_t usable;  // whole-frame bytes
  };
  void complete_front_locked();
  void post(std::uint32_t id, std::int64_t lparam);

  const WaveFormat format_;
  const ThreadId notify_;
  const std::uintptr_t instance_;
  WaveOutHandle handle_ = 0;
  std::deque<Entry> queue_;
  std::uint32_t level_ = 0xFFFFFFFFu;
};

// Applies a level to interleaved PCM frames (8-bit unsigned or 16-bit signed little-endian).
void apply_level(std::uint8_t* dst, const std::uint8_t* src, std::size_t frames,
                 const WaveFormat& f, std::uint32_t level);

// Consumes buffers at the format's rate on the platform clock. Under virtual time it is a
// DueSource (each buffer's end is due); otherwise a pacing thread sleeps until each end.
class ClockPacedDevice : public Device, public DueSource {
 public:
  using Device::Device;
  ~ClockPacedDevice() override;

  bool start() override;
  void stop() override;
  void resume_locked() override;
  void changed() override;
  void catch_up() override;
  // Between buffer ends the position follows the pacing clock, capped at what is queued.
  std::uint64_t position_locked() const override;

  std::int64_t next_due_us() override;
  void on_time(std::int64_t now) override;

 protected:
  // When a run of played frames was heard: `offset` frames after the moment `anchor_us` at which
  // the device last started consuming (it plays without gaps from there).
  struct Heard {
    std::int64_t anchor_us;
    std::uint64_t offset;
  };
  // What was played, in order, level applied. Called on the pacing side, never concurrently.
  virtual void played(const std::uint8_t* bytes, std::size_t n, Heard when) = 0;
  // Extra work for start (opening a capture file); false fails the open.
  virtual bool open_sink() { return true; }
  // Called by stop() after the last played(), at clock time `now`.
  virtual void close_sink(std::int64_t /*now*/) {}

 private:
  void deliver(std::int64_t now);
  // Under the device lock: where the clock says the position is at `now`, uncapped.
  std::uint64_t due_frames_locked(std::int64_t now) const;
  void pace();
  void stop_pacing();

  // Under the device lock.
  std::int64_t anchor_us_ = 0;
  std::uint64_t anchor_frames_ = 0;

  bool virtual_ = false;
  bool started_ = false;      // start() succeeded and stop() has not run
  std::mutex deliver_mutex_;  // one delivery at a time
  std::vector<std::uint8_t> scratch_;
  std::mutex pace_mutex_;
  std::condition_variable pace_cv_;
  bool kicked_ = false;
  bool quit_ = false;
  // The clock time the pacer sleeps until; kForever: until kicked; kBusy: not asleep.
  static constexpr std::int64_t kForever = -1;
  static constexpr std::int64_t kBusy = -2;
  std::int64_t sleeping_until_ = kBusy;
  std::atomic<std::int64_t> delivered_us_{0};  // the pacer's last delivery, real time
  std::int64_t batched(std::int64_t due) const;
  std::thread pacer_;
};

// The frames SDL asks the callback for at a time at `rate`, also about what the sound server
// holds ahead of the speaker.
std::uint32_t sdl_buffer_frames(std::uint32_t rate);

// Starts SDL's audio subsystem ahead of the first SDL device, which takes it over.
void warm_up_sdl();

// Backend factories (one file each).
std::unique_ptr<Device> make_sdl_device(const WaveFormat& f, ThreadId notify,
                                        std::uintptr_t instance);
// True when an SDL device's sound server went away and no SDL device has opened since.
bool sdl_device_lost();
std::unique_ptr<Device> make_null_device(const WaveFormat& f, ThreadId notify,
                                         std::uintptr_t instance);
std::unique_ptr<Device> make_wav_device(const std::string& path, const WaveFormat& f,
                                        ThreadId notify, std::uintptr_t instance);
// Closes and forgets the capture files of a path, so the next open starts them anew; the new
// capture's frame 0 is the clock's present moment.
void forget_captures(const std::string& path);

// The fake's hook: when installed, every open goes to it.
class FakeFactory {
 public:
  virtual ~FakeFactory() = default;
  virtual std::unique_ptr<Device> make(const WaveFormat& f, ThreadId notify,
                                       std::uintptr_t instance) = 0;
};
void install_fake(FakeFactory* f);  // nullptr removes

}  // namespace platform::waveout
