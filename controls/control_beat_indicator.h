// The beat indicator: one cell per beat of the measure, accented beats marked, the beat being
// heard lit, a rest look while stopped. What it shows comes from a BeatSource (the program's
// record of what the speaker plays now); the indicator repaints only the cells that change and
// wakes once, when the source says the next change is due, never on a fixed rate.
//
// Skin properties (pictures drawn into each cell, nine-part; a colour fills the cell where its
// state has no picture): "Normal", "Accent", "Lit", "AccentLit", "Rest", "AccentRest". A state
// without either takes the look of another: "AccentLit" -> "Lit", "AccentRest" -> "Rest",
// "Rest" -> "Normal", "Accent" -> "Normal". Integers (scaled): "Gap" between cells (default 2),
// "CellWidth" the widest a cell gets (0: as wide as the room allows); cells are centred as a row.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "canvas/picture.h"
#include "skin/control.h"

namespace zazaviz {

// What the indicator shows.
struct BeatView {
  std::int32_t beats = 1;     // cells, 1..32
  std::uint32_t accents = 1;  // bit b: beat b accented
  std::int32_t lit = -1;      // the beat being heard, or -1
  bool resting = true;        // stopped: every cell in its rest look
  // How long the lit beat has been heard, and until the view may change next (-1: not before
  // the next refresh), in microseconds.
  std::int64_t lit_for_us = 0;
  std::int64_t next_change_us = -1;

  bool same_look(const BeatView& o) const {
    return beats == o.beats && accents == o.accents && lit == o.lit && resting == o.resting;
  }
};

class BeatSource {
 public:
  virtual ~BeatSource() = default;
  virtual BeatView beat_view() = 0;
};

// Whole milliseconds that reach `us` (a window timer is at least 1 ms).
double timer_seconds_for(std::int64_t us);

class ControlBeatIndicator : public Control {
 public:
  enum State { kNormal, kAccent, kLit, kAccentLit, kRest, kAccentRest, kStateCount };

  ControlBeatIndicator(Container& container, const std::u16string& name, int mode = kModeSkin);
  ~ControlBeatIndicator() override;
  void paint(Canvas& canvas, Point dirty_position, Size dirty_size) override;
  void reload_properties() override;
  void on_timer() override;

  // The source to read (none: the rest look of one cell); reads it at once.
  void set_source(BeatSource* source);
  // Reads the source again, invalidates the cells whose look changed and sets the timer for the
  // next change.
  void refresh();

  // Cell `beat` of the shown view, in window coordinates.
  Rect cell_rect(std::int32_t beat) const;
  // The look of cell `beat` in the shown view.
  State cell_state(std::int32_t beat) const;

  struct Look {
    Picture picture;
    Color color;
    bool has_color = false;
  };
  std::array<Look, kStateCount> looks;
  std::int32_t gap = 2;
  std::int32_t cell_width = 0;
  BeatSource* source = nullptr;
  BeatView shown;

 private:
  void read_indicator_properties();
  void invalidate_cell(std::int32_t beat);
};

}  // namespace zazaviz
