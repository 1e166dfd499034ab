#include "metronome/engine/tap_tempo.h"

#include <algorithm>
#include <numeric>
#include <string>

#include "foundation/liba/text_ostream.h"
#include "foundation/os/log.h"
#include "metronome/engine/tempo_table.h"

namespace metronome {
namespace {

// Collects a line, so that it reaches the log in one write and never interleaves with another
// thread's.
class LineOut final : public liba::TextOStream<char16_t> {
 public:
  void write(const char16_t* begin, const char16_t* end) override { text.append(begin, end); }
  void flush() override {}
  void put_to_log() {
    liba::TextOStream<char16_t>& log = os::get_log();
    log.write(text.data(), text.data() + text.size());
  }
  std::u16string text;
};

}  // namespace

TapTempo::TapTempo(std::uint32_t now_ms) : last_tap_(now_ms) {}

void TapTempo::tap(std::uint32_t now_ms, Target& target) {
  // The difference is taken in the tick count's own 32 bits, so the wrap after 49.7 days gives
  // the true interval instead of a negative one that would stay among the kept intervals.
  const std::uint32_t elapsed_ms = now_ms - static_cast<std::uint32_t>(last_tap_);
  const double interval = elapsed_ms * 0.001;
  last_tap_ = now_ms;
  if (interval > reset_seconds) {
    tap_intervals_.clear();  // this tap starts a new series
    return;
  }
  tap_intervals_.push_back(interval);

  const std::int64_t buffered = target.buffered_frames();  // before the engine's lock
  const std::int64_t diff = target.engine().with_lock([&](BeatEngine::Words w) {
    const std::int64_t period = BeatEngine::frames_per_minute / w.tempo;
    const std::int64_t phase = w.phase;
    LineOut line;
    line << u"period=" << static_cast<long long>(period) << u"buffered_samples="
         << static_cast<long long>(buffered) << u" phase=" << static_cast<long long>(phase)
         << u" new_phase=" << static_cast<double>(buffered - phase) / static_cast<double>(period)
         << u"\n";
    line.put_to_log();
    // How far the phase has to move forward for a click to start at the frame heard now.
    const std::int64_t d = (buffered - phase + period) % period;
    const std::int64_t limit = period / phase_step_parts;
    if (d < period / 2) {
      w.phase = static_cast<std::int32_t>(phase + std::min(limit, d / 2));
    } else {
      w.phase = static_cast<std::int32_t>(phase - std::min(limit, (period - d) / 2));
    }
    return d;
  });
  LineOut line;
  line << u"phase_diff=" << static_cast<long long>(diff) << u"\n";
  line.put_to_log();

  if (tap_intervals_.size() >= tempo_intervals) {
    const double average = std::accumulate(tap_intervals_.begin(), tap_intervals_.end(), 0.0) /
                           static_cast<double>(tap_intervals_.size());
    // Limited before the conversion, so the unbounded quotient of an average of 0 (taps within
    // one millisecond) gives the top of the range instead of overflowing.
    const double bpm =
        std::clamp(60.0 / average, static_cast<double>(min_tempo), static_cast<double>(max_tempo));
    target.set_tempo(static_cast<std::int32_t>(bpm));
  }
  while (tap_intervals_.size() > kept_intervals) tap_intervals_.pop_front();
}

}  // namespace metronome
