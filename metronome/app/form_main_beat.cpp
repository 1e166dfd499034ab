// The main form's view of the heard beat, for the beat indicators and the tap pad's pulse.
#include "metronome/app/form_main.h"

#include "metronome/engine/patterns.h"

using namespace zazaviz;

std::int64_t FormMainMetronome::heard_frame(BeatRecord& record) {
  // A pull between the two reads would count its frames in one and not the other: read again.
  for (int tries = 0;; ++tries) {
    record = beat_record();
    const int buffered = player.buffered_frames();
    if (produced_frames() == record.produced || tries == 3) return record.produced - buffered;
  }
}

std::int64_t FormMainMetronome::heard_frame() {
  BeatRecord record;
  return heard_frame(record);
}

BeatView FormMainMetronome::beat_view() {
  BeatView v;
  const std::int32_t p = current_pattern();
  v.beats = metronome::pattern_beats[p];
  v.accents = static_cast<std::uint32_t>(metronome::pattern_accents[p]);
  v.resting = !beat_running;
  if (v.resting) return v;
  BeatRecord r;
  const std::int64_t heard = heard_frame(r);
  const BeatOnset* now = nullptr;
  const BeatOnset* next = nullptr;
  for (int i = 0; i < r.count; ++i) {
    const BeatOnset& o = r.onsets[static_cast<std::size_t>(i)];
    if (o.frame < resume_frame) continue;
    if (o.frame <= heard) {
      now = &o;
    } else if (!next) {
      next = &o;
    }
  }
  if (now) {
    v.beats = now->beats;
    v.accents = static_cast<std::uint32_t>(now->accents);
    v.lit = now->beat;
    v.lit_for_us = (heard - now->frame) * 1000000 / sample_rate;
  }
  // Nothing pulled yet (the player starts, or has no device): look again a little later.
  if (r.produced == 0) {
    v.next_change_us = no_stream_retry_us;
    return v;
  }
  const std::int64_t next_frame = next ? next->frame : r.next_onset;
  v.next_change_us =
      (std::max<std::int64_t>(next_frame - heard, 1) * 1000000 + sample_rate - 1) / sample_rate;
  return v;
}

void FormMainMetronome::bind_beat_indicators(Container& container) {
  for (Control* control : container.controls) {
    if (auto* indicator = dynamic_cast<ControlBeatIndicator*>(control)) indicator->set_source(this);
    if (Container* inner = control->inner_container()) bind_beat_indicators(*inner);
  }
}

void FormMainMetronome::refresh_beat_indicators(Container& container) {
  for (Control* control : container.controls) {
    if (auto* indicator = dynamic_cast<ControlBeatIndicator*>(control)) indicator->refresh();
    if (Container* inner = control->inner_container()) refresh_beat_indicators(*inner);
  }
}

void FormMainMetronome::show_beat() {
  if (!beat_shown) return;
  refresh_beat_indicators(*this);
  tap_control.refresh_pulse();
}
