/*
 * Shows a measure as a row of cells and keeps it in step with a BeatSource by asking again at the
 * moment the source names. refresh is the centre: it bounds the view it gets, compares it with
 * `shown`, invalidates what differs and sets the timer, whose firing calls refresh again.
 * Geometry, cell state and painting read `shown`, not the source, so they agree with what was last
 * invalidated. Missing looks are filled in when the skin is read, so painting needs no fallback.
 */
#include "controls/control_beat_indicator.h"

#include <algorithm>

#include "canvas/canvas.h"
#include "controls/layout.h"
#include "skin/container.h"
#include "skin/form.h"

namespace zazaviz {

namespace {

constexpr const char16_t* kStateNames[ControlBeatIndicator::kStateCount] = {
    u"Normal", u"Accent", u"Lit", u"AccentLit", u"Rest", u"AccentRest"};
// The state whose look a state without one of its own takes.
constexpr ControlBeatIndicator::State kFallback[ControlBeatIndicator::kStateCount] = {
    ControlBeatIndicator::kNormal, ControlBeatIndicator::kNormal, ControlBeatIndicator::kNormal,
    ControlBeatIndicator::kLit,    ControlBeatIndicator::kNormal, ControlBeatIndicator::kRest};
// One beat per bit of the 32-bit accents mask; a higher limit would let cell_state shift past its
// width.
constexpr std::int32_t kMaxBeats = 32;

}  // namespace

double timer_seconds_for(std::int64_t us) {
  // Rounds up so the timer is not set short of the change: 1001 us gives 2 ms, and 0 still gives 1
  // ms.
  const std::int64_t ms = std::max<std::int64_t>(1, (us + 999) / 1000);
  // Half a millisecond over, so truncating to whole milliseconds keeps `ms`.
  return (static_cast<double>(ms) + 0.5) / 1000.0;
}

ControlBeatIndicator::ControlBeatIndicator(Container& c, const std::u16string& control_name,
                                           int control_mode)
    : Control(c, control_name, control_mode) {
  set_focusable(false);
  read_indicator_properties();
}

ControlBeatIndicator::~ControlBeatIndicator() = default;

void ControlBeatIndicator::read_indicator_properties() {
  if (mode == kModeCode) return;
  // Every look first on its own, then the missing ones from their fallbacks in order.
  std::array<bool, kStateCount> own{};
  for (int s = 0; s < kStateCount; ++s) {
    Look& look = looks[static_cast<std::size_t>(s)];
    look.picture = get_picture(kStateNames[s], Picture());
    // Reading with two different defaults tells a missing colour (black, then white) from one the
    // skin gives, even if that is black.
    const Color a = get_color(kStateNames[s], Color{0, 0, 0});
    const Color b = get_color(kStateNames[s], Color{255, 255, 255});
    look.has_color = a.pixel() == b.pixel();
    look.color = a;
    own[static_cast<std::size_t>(s)] = look.picture.is_loaded() || look.has_color;
  }
  // Each fallback other than Normal's own has a lower index, so it is already complete: with
  // neither rest look given, Rest copies Normal, then AccentRest copies Rest.
  for (int s = 0; s < kStateCount; ++s)
    if (!own[static_cast<std::size_t>(s)])
      looks[static_cast<std::size_t>(s)] = looks[static_cast<std::size_t>(kFallback[s])];
  gap = std::max(0, get_scaled_integer(u"Gap", 2));
  cell_width = std::max(0, get_scaled_integer(u"CellWidth", 0));
}

void ControlBeatIndicator::reload_properties() {
  Control::reload_properties();
  read_indicator_properties();
  invalidate();
}

void ControlBeatIndicator::set_source(BeatSource* s) {
  // Not owned: the source must stay alive until it is replaced, since the timer reads it too.
  source = s;
  refresh();
}

void ControlBeatIndicator::refresh() {
  BeatView view = source ? source->beat_view() : BeatView{};
  view.beats = std::clamp(view.beats, 1, kMaxBeats);
  if (view.lit >= view.beats) view.lit = -1;
  if (view.beats != shown.beats || view.accents != shown.accents || view.resting != shown.resting) {
    shown = view;
    invalidate();
  } else if (view.lit != shown.lit) {
    // `shown` still holds the old beat here. Going from beat 1 to 2 repaints those two cells; -1
    // is skipped.
    invalidate_cell(shown.lit);
    shown = view;
    invalidate_cell(shown.lit);
  } else {
    shown = view;
  }
  if (view.next_change_us >= 0) {
    start_timer(timer_seconds_for(view.next_change_us));
  } else {
    stop_timer();
  }
}

void ControlBeatIndicator::on_timer() {
  refresh();
}

Rect ControlBeatIndicator::cell_rect(std::int32_t beat) const {
  return beat_cell(Rect(position, size), shown.beats, beat, gap, cell_width);
}

ControlBeatIndicator::State ControlBeatIndicator::cell_state(std::int32_t beat) const {
  const bool accent = beat < kMaxBeats && ((shown.accents >> beat) & 1u) != 0;
  // Resting wins over a lit beat.
  if (shown.resting) return accent ? kAccentRest : kRest;
  if (beat == shown.lit) return accent ? kAccentLit : kLit;
  return accent ? kAccent : kNormal;
}

void ControlBeatIndicator::invalidate_cell(std::int32_t beat) {
  if (beat < 0 || !visible_to_user() || !container->window) return;
  const Rect r = cell_rect(beat);
  container->window->invalidate_rect(Point{r.left, r.top}, Size{r.width(), r.height()});
}

void ControlBeatIndicator::paint(Canvas& canvas, Point dirty_position, Size dirty_size) {
  const Rect dirty(dirty_position, dirty_size);
  for (std::int32_t b = 0; b < shown.beats; ++b) {
    const Rect r = cell_rect(b);
    // Edges that only touch do not overlap: a cell ending at 20 is skipped when the dirty area
    // starts at 20.
    if (r.right <= dirty.left || r.left >= dirty.right || r.bottom <= dirty.top ||
        r.top >= dirty.bottom)
      continue;
    const Look& look = looks[static_cast<std::size_t>(cell_state(b))];
    const Point at{r.left, r.top};
    const Size extent{r.width(), r.height()};
    if (look.picture.is_loaded()) {
      look.picture.draw(canvas, at, extent);
    } else if (look.has_color) {
      canvas.fill_rect(at, extent, look.color);
    }
  }
  Control::paint(canvas, dirty_position, dirty_size);
}

}  // namespace zazaviz
