// The beat engine: the source of the audio chain. It mixes the accent and normal clicks into an
// endless mono 16-bit 44100 Hz stream: every beat is one click of 4410 frames (0.1 s) followed
// by silence up to the beat's period, 2646000 / tempo frames.
//
// Extras, off by default (then the stream is exactly the above):
// - Subdivisions: n clicks per beat (1 to 4). The k-th (k = 1..n-1) starts at period * k / n
//   frames after the beat's onset, the division truncated, and plays the subdivision click, the
//   set's third, softer sound. Where the next onset comes before a click's 4410 frames are out
//   (4 per beat above 150 BPM, 3 above 200), the click is shortened to end there, its last 2 ms
//   faded out linearly, so nothing is cut mid-sound and nothing dropped. A change of n takes effect
//   at the next beat's onset.
// - Switching the sound set while playing: the click that is sounding finishes with the old
//   set; every click from the next onset on (beat or subdivision) comes from the new one.
//
// The main form derives from it: the form is the chain's Provider<PCMData>, and the state words
// below are the form's fields.
//
// Threads and locking:
// - get_data runs on the player's thread, inside the pull chain (the player's lock and the level
//   meter's lock are held), and holds the engine's lock for the whole call.
// - tempo, pattern and phase are written on the main thread, always under the engine's lock
//   (with_lock()); tap tempo holds it across its read and write of phase. The
//   lock order is player, level meter, engine: nobody waits for the player's or the meter's lock
//   while holding the engine's.
// - The clicks are set before the engine is attached to the chain and released after it has
//   been detached.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "audio/pcm_data.h"
#include "audio/pipeline.h"
#include "foundation/liba/mutex.h"

class BeatEngine : public audio::Provider<audio::PCMData> {
 public:
  static constexpr std::int32_t sample_rate = 44100;
  static constexpr std::int32_t click_frames = 4410;  // every click is exactly this long
  static constexpr std::int32_t click_bytes = click_frames * 2;
  static constexpr std::int32_t frames_per_minute = sample_rate * 60;

  // phase and beat 0, tempo 60, pattern 0 ("-1-"), both clicks silent.
  BeatEngine();
  ~BeatEngine() override;

  // Exactly `frames` frames (none for 0 or less), mono, 16 bit, 44100 Hz, continuing the stream
  // from phase and beat. A tempo change takes effect at the next call. Needs tempo in 30..240
  // and pattern in 0..7, which set_tempo and set_pattern guarantee.
  audio::PCMData get_data(int frames) override;

  // The state words, for code outside the form (tests, tools) that works on them under the lock.
  struct Words {
    std::int32_t& tempo;
    std::int32_t& pattern;
    std::int32_t& phase;
    std::int32_t& beat;
  };
  // Runs f(Words) with the engine's lock held and returns its result: a read-modify-write of the
  // words that no step of get_data can interleave with.
  template <class F>
  decltype(auto) with_lock(F&& f) {
    liba::ScopedLock lock(engine_mutex);
    return std::forward<F>(f)(Words{tempo, pattern, phase, beat});
  }

  // One beat as the stream has it: where its click begins and what it is in its measure.
  struct BeatOnset {
    std::int64_t frame = 0;    // stream frame of the click's first frame (0 = the first pulled)
    std::int32_t beat = 0;     // 0-based within the measure
    std::int32_t beats = 1;    // beats per measure of the pattern then
    std::int32_t accents = 1;  // that pattern's accent mask (bit b: beat b accented)
    std::int32_t period = 0;   // frames from this beat to the next at the tempo then
  };
  static constexpr int onset_capacity = 8;
  // The recent beats and the frames produced so far, copied under the lock. The frame at the
  // speaker is produced minus the player's buffered_frames(), read without this lock held.
  struct BeatRecord {
    std::int64_t produced = 0;
    int count = 0;  // valid entries, oldest first
    std::array<BeatOnset, onset_capacity> onsets{};
    // Where the next beat not in `onsets` begins if tempo and phase stay as they are.
    std::int64_t next_onset = 0;
  };
  BeatRecord beat_record();
  std::int64_t produced_frames();

  // Takes the two clicks (shared, not copied). Each must be one click of 8820 bytes; any other
  // length is cut or padded with silence to it, so a step never reads outside a click. The
  // subdivision click becomes softer_click(normal). At once: for use before the engine plays.
  void set_clicks(const audio::PCMData& accent, const audio::PCMData& normal);
  // The same with a subdivision click of its own.
  void set_clicks(const audio::PCMData& accent, const audio::PCMData& normal,
                  const audio::PCMData& subdivision);

  // The clicks of another sound set, cut or padded as set_clicks does, taking over at the next
  // click's onset (see above); a later call before that onset replaces an earlier one.
  void set_sound(const audio::PCMData& accent, const audio::PCMData& normal,
                 const audio::PCMData& subdivision);

  static constexpr std::int32_t max_subdivision = 4;
  // Clicks per beat, limited to 1..max_subdivision; from the next beat's onset on.
  void set_subdivision(std::int32_t n);
  // The number last set (1 at first).
  std::int32_t subdivision();
  // Frames from a beat's onset to the onset of its k-th click, k = 0..n (n: the next beat's).
  static std::int32_t subdivision_onset(std::int32_t period, std::int32_t k, std::int32_t n);
  // Frames of the current beat's own click: click_frames, or less where subdivisions cut it.
  // With the engine's lock held (the beat counter moves on at its end).
  std::int32_t beat_click_length() const;
  // Frames faded out at the end of a shortened click.
  static constexpr std::int32_t shortened_fade_frames = sample_rate / 500;

  // What the beats sound like; an extra for practice programs, `normal` unless one runs.
  // count_in: every beat the count-in click, no accent; silent: silence where the clicks would
  // be, beats and phase running on as ever. Set under the engine's lock (with_lock).
  enum class Voice : std::int32_t { normal, count_in, silent };
  void set_voice(Voice v) { voice = v; }
  // The count-in click, shaped like the others (see set_clicks); silent until set.
  void set_count_in_click(const audio::PCMData& click);

 protected:
  audio::PCMData accent_click;  // beats whose accent bit is set
  audio::PCMData normal_click;  // every other beat
  std::int32_t tempo;           // beats per minute
  std::int32_t pattern;         // measure pattern index, 0..7
  std::int32_t phase;           // frames since the current beat's click began; reduced before use
  std::int32_t beat;            // current beat within the measure, 0-based
  audio::PCMData subdivision_click;  // the clicks between the beats
  std::int32_t subdivisions = 1;     // clicks per beat in the current beat
  Voice voice = Voice::normal;
  audio::PCMData count_in_click;

 private:
  void record_onset(std::int64_t frame);

  liba::Mutex engine_mutex;
  std::int32_t wanted_subdivisions = 1;
  struct PendingSound {
    audio::PCMData accent, normal, subdivision;
  };
  std::optional<PendingSound> pending_sound;  // until the next onset
  // Written by get_data only; the stream's bytes never depend on them.
  std::int64_t produced = 0;
  bool click_recorded = false;  // the click being written has its onset in the ring
  std::array<BeatOnset, onset_capacity> onset_ring{};
  int onset_next = 0;   // ring slot of the next record
  int onset_count = 0;  // records held, up to the capacity
};
