// A tempo session shared with other music programs on the local network: tempo, beat phase and
// start/stop, with no server. Nothing is sent or received until enable(true); a session that is
// never enabled opens no socket.
//
// Threads: construct, enable, commit_* and the getters on any one application thread. audio_*
// are for the one audio thread only and never block (the library keeps the audio side lock-free).
// The change callback runs on a thread of the session's own: it must only hand the news on
// (post a message, set a flag), never call back into the session.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

class LinkSession {
 public:
  explicit LinkSession(double tempo);
  ~LinkSession();
  LinkSession(const LinkSession&) = delete;
  LinkSession& operator=(const LinkSession&) = delete;

  // Joins (true) or leaves (false) the session; start/stop sync is on while joined.
  void enable(bool on);
  bool enabled() const;
  // Peers seen on the network, this program not counted.
  std::size_t peers() const;

  // The session's tempo and play state as the application sees them now.
  double tempo() const;
  bool playing() const;
  // Commits a local change, from now on; peers follow.
  void commit_tempo(double bpm);
  void commit_playing(bool on);

  // Microseconds on the session's clock (monotonic).
  std::int64_t now_us() const;

  // What the session says for one moment of the audio stream: its tempo, the beat at `at_us`
  // for the given quantum, and whether it plays. Audio thread only.
  struct Timeline {
    double tempo = 0;
    double beat = 0;
    bool playing = false;
  };
  Timeline audio_timeline(std::int64_t at_us, double quantum) const;

  // Called on the session's thread whenever the tempo, the play state or the number of peers
  // changes. Set before enable(true); an empty function unsets it.
  void on_change(std::function<void()> callback);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl;
};

// The program's --link option: join the session at start for this run. Set by the program's
// entry before the application runs; read by the application.
void set_link_requested(bool on);
bool link_requested();

}  // namespace platform
