// The PCM player: the sink of the audio chain, playing its provider's stream on the wave-out
// device.
//
// The player is an active object with a thread of its own, which sleeps in its message queue and
// does all device work and all pulls there: it pulls 4096 frames at a time from the attached
// provider, copies them into a ring of six 50 ms device buffers and refills each buffer the
// device returns. Callers (the main thread) only set request flags and post a wake-up, or read
// and write the volume and the buffered position under the lock.
//
// Locking: the consumer `mutex` is the player's one lock (recursive). Every handler on the
// player thread holds it, and pulls are made with it held, so the provider's own locks come
// after it. set_volume, volume and buffered_frames take it on the caller's thread.
//
// Lifecycle: construct (the thread starts at once and lives as long as the player), attach the
// provider (provider.attach(&player)), play/pause at will, detach the provider
// (provider.attach(nullptr)), destroy. The owner detaches the provider BEFORE destruction:
// detaching takes the player's lock, which is gone afterwards. No call may arrive during
// destruction. A provider that runs dry leaves it idle with the device closed until the next
// play() or pause(). A device that refuses every buffer of a fill pass is closed and opened again
// at once. A device that fails to open, or refuses again right after reopening (its sound server
// went away), leaves the player silent and idle; while playing is wanted it is tried again once a
// second on the platform clock (said once on standard error and in the log, and again when it
// plays), and at the next play().
#pragma once

#include "audio/pcm_data.h"
#include "audio/pipeline.h"
#include "foundation/liba/nocopy.h"

namespace audio {

class PlayerPCMImpl;

class PlayerPCM : public Consumer<PCMData>, liba::Nocopy {
 public:
  PlayerPCM();
  // Pushed blocks are not accepted: the player only pulls. Ends the program (fatal_error).
  void on_data(const PCMData& block) override;
  // Stops the thread (the device is reset and closed), then the consumer side goes.
  ~PlayerPCM() override;

  // Starts or resumes playing; false when the wake-up could not be posted (the request stays
  // and is acted on at the next wake-up). Waits until the player thread has its queue.
  bool play();
  // Like play(), but what the device still holds from before is dropped unheard, so the
  // provider's next block plays at once (a start on the first beat).
  bool play_fresh();
  // Pauses the device, keeping its queued buffers; play() resumes where it stopped.
  bool pause();
  // 0.0 .. 1.0 (clamped); applied to the device as one 16-bit level per channel.
  void set_volume(double v);
  double volume();
  // Frames pulled from the provider for the open device (the block it opened with included) and
  // not yet heard: less the frames the device says are at the speaker (waveout_get_heard), plus
  // the latency offset; never below 0, and 0 when the device is closed or its position cannot
  // be read. So the stream frame at the speaker now is the frames pulled so far less this. Any
  // thread (tap tempo calls it on the main thread); takes the player's lock, so never call it
  // holding a lock the pull chain takes (the beat engine's).
  int buffered_frames();
  // A delay of the output beyond what the device reports (a wireless speaker), added to
  // buffered_frames at the device's rate; negative when the output is earlier. Default 0.
  void set_latency_offset_ms(int ms);
  int latency_offset_ms();

  // 0 idle (device closed), 1 playing, 2 draining. For diagnostics and tests.
  int state();

 private:
  friend class PlayerPCMImpl;
  PlayerPCMImpl* impl;
};

}  // namespace audio
