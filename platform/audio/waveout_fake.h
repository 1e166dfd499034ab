// A hand-driven wave-out device for tests. While a WaveOutFake exists, every waveout_open() goes
// to it, whatever backend is chosen. It records what it was asked, injects faults (a failed open,
// refused buffers) and plays only when the test says so, keeping what it played.
//
// Calls may come from any thread (the player's, the test's); the test drives it from its own.
// One fake at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/waveout.h"

namespace platform {

class WaveOutFake {
 public:
  enum class Call { open, write, pause, restart, reset, close, set_volume };
  struct Record {
    Call call;
    WaveFormat format;        // open
    std::uint32_t bytes = 0;  // write: the header's length
    std::uint32_t level = 0;  // set_volume
    std::size_t queued = 0;   // buffers queued when the call came (close: still queued)
  };

  WaveOutFake();
  ~WaveOutFake();
  WaveOutFake(const WaveOutFake&) = delete;
  WaveOutFake& operator=(const WaveOutFake&) = delete;

  // Faults: the next `n` opens fail (no_device, nothing posted); the next `n` writes are refused.
  void fail_opens(int n);
  void refuse_writes(int n);

  // Plays up to `frames` frames of the current device; returns how many were played. Finished
  // buffers (also empty ones at the front) are returned to their writer.
  std::size_t play_frames(std::size_t frames);
  // Plays the first `n` queued buffers to their end; returns how many finished.
  int finish_buffers(int n);

  std::vector<Record> records() const;
  int count(Call c) const;

  // The current device: the last one opened, until it closes.
  bool is_open() const;
  WaveOutHandle handle() const;
  WaveFormat format() const;  // of the last open
  std::size_t queued() const;
  bool paused() const;
  std::uint32_t level() const;
  std::uint64_t position() const;

  // Every byte played, over all devices, in order, level applied.
  std::vector<std::uint8_t> played() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace platform
