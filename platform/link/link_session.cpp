/*
 * Wraps one ableton::Link in Impl, which keeps the library out of the header. Application getters
 * and commits go through the app session state, the audio thread through the separate audio
 * session state, and the library's three callbacks all end in Impl::changed(), which runs the one
 * function given to on_change(). The link-requested flag is process-wide and independent of any
 * session.
 */
#include "platform/link/link_session.h"

#include <ableton/Link.hpp>
#include <atomic>
#include <chrono>
#include <mutex>

namespace platform {

namespace {
std::atomic<bool> g_link_requested{false};
}  // namespace

void set_link_requested(bool on) {
  g_link_requested.store(on);
}

bool link_requested() {
  return g_link_requested.load();
}

struct LinkSession::Impl {
  explicit Impl(double tempo) : link(tempo) {}
  ableton::Link link;
  std::mutex callback_mutex;  // the session's thread reads the callback while the owner sets it
  std::function<void()> callback;

  // Runs the callback with the mutex held, so once on_change() returns, the replaced function is
  // no longer running and will not run again.
  void changed() {
    std::lock_guard lock(callback_mutex);
    if (callback) callback();
  }
};

LinkSession::LinkSession(double tempo) : impl(std::make_unique<Impl>(tempo)) {
  // The lambdas drop the reported values and keep `this`, which stays valid because a session can
  // be neither copied nor moved.
  impl->link.setNumPeersCallback([this](std::size_t) { impl->changed(); });
  impl->link.setTempoCallback([this](double) { impl->changed(); });
  impl->link.setStartStopCallback([this](bool) { impl->changed(); });
}

LinkSession::~LinkSession() {
  impl->link.enable(false);
  // Waits for a callback in progress, then empties it, so the owner's function is not called while
  // the members are destroyed.
  on_change({});
}

void LinkSession::enable(bool on) {
  impl->link.enableStartStopSync(on);
  impl->link.enable(on);
}

bool LinkSession::enabled() const {
  return impl->link.isEnabled();
}

std::size_t LinkSession::peers() const {
  return impl->link.numPeers();
}

double LinkSession::tempo() const {
  return impl->link.captureAppSessionState().tempo();
}

bool LinkSession::playing() const {
  return impl->link.captureAppSessionState().isPlaying();
}

void LinkSession::commit_tempo(double bpm) {
  // The captured state is a snapshot: the change takes effect only when it is committed.
  auto state = impl->link.captureAppSessionState();
  state.setTempo(bpm, impl->link.clock().micros());
  impl->link.commitAppSessionState(state);
}

void LinkSession::commit_playing(bool on) {
  auto state = impl->link.captureAppSessionState();
  state.setIsPlaying(on, impl->link.clock().micros());
  impl->link.commitAppSessionState(state);
}

std::int64_t LinkSession::now_us() const {
  return impl->link.clock().micros().count();
}

LinkSession::Timeline LinkSession::audio_timeline(std::int64_t at_us, double quantum) const {
  const auto state = impl->link.captureAudioSessionState();
  Timeline t;
  t.tempo = state.tempo();
  t.beat = state.beatAtTime(std::chrono::microseconds(at_us), quantum);
  t.playing = state.isPlaying();
  return t;
}

void LinkSession::on_change(std::function<void()> callback) {
  std::lock_guard lock(impl->callback_mutex);
  impl->callback = std::move(callback);
}

}  // namespace platform
