// The metronome in the network tempo session: the clicks follow the session's beat, local tempo
// and play/stop changes go out to the peers, and theirs come in.
//
// Two sides:
// - align() runs on the player's thread inside the pull, with the engine's lock held, before each
//   block is made: it moves the engine's tempo, beat and phase to where the session's timeline is
//   at the moment that block's first frame will be heard. It never blocks.
// - report() runs on the main thread whenever the session reports a
//   change; it tells the owner the session's tempo, play state and number of peers.
// While not joined neither side does anything, so the engine is exactly what it is without us.
//
// Session tempos outside 30..240 are folded by octaves into it (300 plays 150, 20 plays 40): every
// click still falls on a beat of the session, every other one or twice as often.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/os/active.h"
#include "metronome/engine/beat_engine.h"
#include "platform/link/link_session.h"

namespace metronome {

// The factor of two that brings a session tempo into 30..240 (1 when it is already inside).
double link_fold(double session_tempo);

// Where the engine should be for a point of the session's timeline: the measure's beat index and
// the phase in frames, for the engine's whole-number tempo. `beat` is in the engine's beats.
struct EnginePlace {
  std::int32_t beat = 0;   // 0 .. beats-1, the beat whose period we are in
  std::int32_t phase = 0;  // frames since that beat's click began
};
EnginePlace engine_place(double beat, std::int32_t beats, std::int32_t tempo);

// Moves the engine's words towards `target` without cutting a click: a small error is mended
// only where both the engine and the target are in the silence after a click; a large one
// (a quarter of a beat or more, e.g. on joining) at once. Returns true when it moved them.
// `click_length` is the current beat's click (BeatEngine::beat_click_length).
bool steer_engine(BeatEngine::Words words, EnginePlace target, std::int32_t beats,
                  std::int32_t click_length = BeatEngine::click_frames);

class LinkSync {
 public:
  struct Owner {
    virtual ~Owner() = default;
    // Main thread: the session's tempo (folded into 30..240 and rounded) and play state.
    virtual void link_tempo(std::int32_t tempo) = 0;
    virtual void link_playing(bool playing) = 0;
    virtual void link_peers(std::size_t peers) = 0;
  };

  LinkSync(Owner& owner, CActiveScheduler& scheduler, double tempo);
  ~LinkSync();

  // Joining starts from the local play state: the session's newest start or stop wins after.
  void join(bool on, bool playing);
  bool joined() const { return joined_.load(std::memory_order_acquire); }
  std::size_t peers() const;

  // Main thread: local changes, sent to the peers while joined.
  void commit_tempo(std::int32_t tempo);
  void commit_playing(bool playing);

  // Player's thread, engine's lock held: `buffered` frames are waiting to be heard before the
  // block about to be made.
  void align(BeatEngine::Words words, std::int64_t buffered, std::int32_t click_length);

  // Main thread, after the session reported a change.
  void report();

 private:
  Owner& owner_;
  CActiveNotice changed_;
  platform::LinkSession session_;
  std::atomic<bool> joined_{false};
};

}  // namespace metronome
