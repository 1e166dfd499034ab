// The device's wave-out audio device: plays PCM buffers written to it, in order.
//
// Lifecycle of one device: waveout_open() -> kWaveOutOpened posted -> buffers prepared and
// written, each coming back as kWaveOutDone once played (or returned by reset/close) ->
// waveout_close() -> every buffer still queued comes back as done -> kWaveOutClosed posted.
// Notifications are thread messages posted to the queue of the thread named at open; they are
// posted in that order for one device, from whichever thread the backend plays on.
//
// Every call may come from any thread. A call on a handle that is closed (or 0) fails with
// WaveResult::invalid_handle and does nothing, so a stale handle is harmless.
//
// While a buffer is queued the device reads its data; the writer must not touch the bytes until
// kWaveOutDone brings it back. The header's `flags` belong to the device.
//
// Which backend an open uses is a process-wide choice (set_waveout_backend): real sound through
// SDL2, a silent device paced by the platform clock, a capture to a WAV file, or (in tests) the
// hand-driven fake of waveout_fake.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/thread.h"

namespace platform {

namespace msg {
// wparam: the device handle; lparam: the instance given at open.
constexpr std::uint32_t kWaveOutOpened = 0x3B0;
// wparam: the device handle; lparam: the finished WaveHeader*.
constexpr std::uint32_t kWaveOutDone = 0x3B1;
// wparam: the (now invalid) device handle; lparam: the instance given at open.
constexpr std::uint32_t kWaveOutClosed = 0x3B2;
}  // namespace msg

using WaveOutHandle = std::uint32_t;  // 0: no device

constexpr std::uint16_t kWaveFormatPCM = 1;

// A PCM format as the device takes it. Open checks it: PCM, 1 or 2 channels, 8 or 16 bits,
// 1000..192000 Hz, block_align = channels * bits / 8, avg_bytes_per_second = block_align * rate.
struct WaveFormat {
  std::uint16_t format_tag = kWaveFormatPCM;
  std::uint16_t channels = 0;
  std::uint32_t samples_per_second = 0;
  std::uint32_t avg_bytes_per_second = 0;
  std::uint16_t block_align = 0;
  std::uint16_t bits_per_sample = 0;
  std::uint16_t extra_size = 0;  // no extra format bytes for PCM
};

// Makes a consistent PCM format.
WaveFormat make_pcm_format(int channels, int samples_per_second, int bits_per_sample);

namespace wave_flag {
constexpr std::uint32_t kPrepared = 1;
constexpr std::uint32_t kQueued = 2;  // written and not yet returned
constexpr std::uint32_t kDone = 4;    // returned by the device
}  // namespace wave_flag

// One buffer. `data`, `length` and `user` are the writer's; the device plays `length` bytes
// (whole frames; a trailing partial frame is dropped) and never changes them.
struct WaveHeader {
  std::uint8_t* data = nullptr;
  std::uint32_t length = 0;
  std::uintptr_t user = 0;
  std::uint32_t flags = 0;
};

enum class WaveResult {
  ok,
  invalid_handle,  // closed, 0 or never opened
  bad_format,      // open: the format is not one the device plays
  no_device,       // open: the backend has no device to open
  unprepared,      // write: the header was not prepared
  still_playing,   // prepare/unprepare: the header is queued
  refused,         // write: the device would not take the buffer
  invalid_param,   // a null pointer
};

const char* to_string(WaveResult r);

// Opens the default output for `format`. On success *out holds the handle and kWaveOutOpened is
// already posted to `notify`. On failure nothing is posted and *out is 0.
WaveResult waveout_open(WaveOutHandle* out, const WaveFormat& format, ThreadId notify,
                        std::uintptr_t instance);

// Marks a header ready for writing / released after use, on an open device. Unpreparing a
// queued header fails.
WaveResult waveout_prepare(WaveOutHandle h, WaveHeader* header);
WaveResult waveout_unprepare(WaveOutHandle h, WaveHeader* header);

// Queues a prepared buffer after the ones already queued.
WaveResult waveout_write(WaveOutHandle h, WaveHeader* header);

// Stops consuming buffers, keeping them queued; restart goes on where pause stopped.
WaveResult waveout_pause(WaveOutHandle h);
WaveResult waveout_restart(WaveOutHandle h);

// Returns every queued buffer as done, in order; the position goes back to 0. A paused device
// stays paused.
WaveResult waveout_reset(WaveOutHandle h);

// Returns every queued buffer as done, then closes; kWaveOutClosed follows the done messages.
WaveResult waveout_close(WaveOutHandle h);

// The level: low 16 bits for the left channel (and mono), high 16 bits for the right; 0xFFFF
// plays samples unchanged, 0 is silence. A new device starts at 0xFFFFFFFF.
WaveResult waveout_set_volume(WaveOutHandle h, std::uint32_t level);
WaveResult waveout_get_volume(WaveOutHandle h, std::uint32_t* level);

// Frames played since open or the last reset.
WaveResult waveout_get_position(WaveOutHandle h, std::uint64_t* frames);

// Frames heard since open or the last reset: the frame of the written stream at the speaker now.
// The position less what the output still holds (on SDL an estimate of its own buffer and the
// sound server's, see docs/waveout.md); on the silent, capture and fake devices the position
// itself. Never more than the position.
WaveResult waveout_get_heard(WaveOutHandle h, std::uint64_t* frames);

// Chooses the backend of later opens: "auto" (SDL2; when no audio device opens, the silent
// device, with a one-line warning on standard error), "sdl" (when no device opens, the open
// fails, also with a one-line warning), "null" or "wav:PATH". Returns an empty text on success,
// otherwise an error text and the choice is unchanged. Default "auto".
std::string set_waveout_backend(std::string_view spec);
std::string waveout_backend();

// Readies the chosen backend so that the first open, which its caller may wait for, costs less:
// for "auto" and "sdl", starts SDL's audio subsystem. Any thread; nothing for the other
// backends, nor when SDL's audio cannot start (the open then says so as ever).
void waveout_warm_up();

}  // namespace platform
