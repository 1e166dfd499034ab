/*
 * Lets the user edit practice settings in a dialog and shows the practice times handed to it.
 * Settings are turned into combo indexes by show() and back by current(), so both depend on the
 * order in which fill_items() adds the items. The items must therefore be filled before show()
 * runs, at construction and after a reload. Edits live in the controls alone until OK copies them
 * to chosen and sets accepted.
 */
#include "metronome/app/form_practice.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "dialogs/form_about.h"
#include "metronome/engine/tempo_table.h"

namespace {

// These bounds also tie a tempo to its combo index: the index is the tempo less 30, so 120 sits at
// 90.
constexpr std::int32_t kMinTempo = 30;
constexpr std::int32_t kMaxTempo = 240;

std::u16string digits(std::int64_t n) {
  const std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

std::u16string two_digits(std::int64_t n) {
  return (n < 10 ? u"0" : u"") + digits(n);
}

// The place of `value` among `choices` (limit_practice keeps stored values among them).
template <std::size_t N>
std::int32_t choice_index(const std::int32_t (&choices)[N], std::int32_t value) {
  const auto* at = std::find(std::begin(choices), std::end(choices), value);
  // A value that isn't listed selects the first choice.
  return at == std::end(choices) ? 0 : static_cast<std::int32_t>(at - std::begin(choices));
}

}  // namespace

// Under an hour the text is minutes and seconds, from there on hours and minutes with the given
// word: 754000 ms gives "12:34", 5400000 ms gives "1:30" and the word. Negative time counts as
// zero.
std::u16string practice_time_text(std::int64_t ms, const std::u16string& hours) {
  const std::int64_t seconds = std::max<std::int64_t>(ms, 0) / 1000;
  if (seconds < 3600) return digits(seconds / 60) + u":" + two_digits(seconds % 60);
  return digits(seconds / 3600) + u":" + two_digits(seconds / 60 % 60) + u" " + hours;
}

FormPractice::FormPractice(zazaviz::Form* parent, zazaviz::Properties& props,
                           const metronome::PracticeSettings& initial, std::int64_t ms_sitting,
                           std::int64_t ms_today)
    : zazaviz::Form(parent, props, kPracticeForm),
      chosen(metronome::limit_practice(initial)),
      trainer_check(*this, u"chkTrainer"),
      start_combo(*this, u"panelStart"),
      target_combo(*this, u"panelTarget"),
      step_combo(*this, u"panelStep"),
      every_combo(*this, u"panelEvery"),
      gap_check(*this, u"chkGap"),
      play_combo(*this, u"panelPlay"),
      silent_combo(*this, u"panelSilent"),
      count_in_combo(*this, u"panelCountIn"),
      one_check(*this, u"chkOne"),
      sitting_frame(*this, u"frmSitting"),
      today_frame(*this, u"frmToday"),
      ok_button(*this, u"btnOk"),
      cancel_button(*this, u"btnCancel"),
      main_menu(*this, u"MenuMain"),
      ms_sitting_(ms_sitting),
      ms_today_(ms_today) {
  // The tempo lists hold 211 entries each, so their buttons repeat while held. No list wraps from
  // its last entry to its first.
  for (CyclicCombo* c : {&start_combo, &target_combo}) {
    c->set_cyclic(false);
    c->left_button.auto_repeat = true;
    c->right_button.auto_repeat = true;
  }
  step_combo.set_cyclic(false);
  every_combo.set_cyclic(false);
  play_combo.set_cyclic(false);
  silent_combo.set_cyclic(false);
  count_in_combo.set_cyclic(false);
  // Items come first, because show() selects by index among them.
  fill_items();
  show(chosen);
}

FormPractice::~FormPractice() = default;

void FormPractice::fill_items() {
  // The line break puts the label above the value within one combo item.
  const auto label = [this](const char16_t* key) { return properties->translate(key) + u"\n"; };
  // Each bar count has a text key of its own, such as Bars4, so a new value in practice_measures
  // or a higher max_count_in needs its translation too.
  const auto bars = [this](std::int32_t n) { return properties->translate(u"Bars" + digits(n)); };
  start_combo.items.clear();
  target_combo.items.clear();
  for (std::int32_t t = kMinTempo; t <= kMaxTempo; ++t) {
    start_combo.items.push_back(label(u"PracticeStart") + metronome::tempo_text(t));
    target_combo.items.push_back(label(u"PracticeTarget") + metronome::tempo_text(t));
  }
  step_combo.items.clear();
  for (std::int32_t s : metronome::trainer_steps)
    step_combo.items.push_back(label(u"PracticeStep") + digits(s) + u" " +
                               properties->translate(u"PracticeBpm"));
  every_combo.items.clear();
  play_combo.items.clear();
  silent_combo.items.clear();
  // Three combos share this table in the same order, which lets show() and current() use one
  // lookup for them.
  for (std::int32_t m : metronome::practice_measures) {
    every_combo.items.push_back(label(u"PracticeEvery") + bars(m));
    play_combo.items.push_back(label(u"PracticePlay") + bars(m));
    silent_combo.items.push_back(label(u"PracticeSilent") + bars(m));
  }
  count_in_combo.items.clear();
  // Starting at 0, with its own text for off, makes the index equal to the count-in itself.
  for (std::int32_t n = 0; n <= metronome::max_count_in; ++n)
    count_in_combo.items.push_back(label(u"CountIn") +
                                   (n == 0 ? properties->translate(u"CountInOff") : bars(n)));
  for (CyclicCombo* c : {&start_combo, &target_combo, &step_combo, &every_combo, &play_combo,
                         &silent_combo, &count_in_combo})
    c->refresh();
  // The times are the ones given at construction; they don't advance while the dialog is open.
  const std::u16string hours = properties->translate(u"PracticeHours");
  sitting_frame.set_text(properties->translate(u"PracticeSession") + u" " +
                         practice_time_text(ms_sitting_, hours));
  today_frame.set_text(properties->translate(u"PracticeToday") + u" " +
                       practice_time_text(ms_today_, hours));
}

// Expects settings that have been through limit_practice, as both callers pass, since the tempos
// and count-in become indexes without a check here: a start of 100 selects index 70.
void FormPractice::show(const metronome::PracticeSettings& s) {
  trainer_check.set_checked(s.trainer);
  start_combo.set_index(s.trainer_start - kMinTempo);
  target_combo.set_index(s.trainer_target - kMinTempo);
  step_combo.set_index(choice_index(metronome::trainer_steps, s.trainer_step));
  every_combo.set_index(choice_index(metronome::practice_measures, s.trainer_every));
  gap_check.set_checked(s.gap);
  play_combo.set_index(choice_index(metronome::practice_measures, s.gap_play));
  silent_combo.set_index(choice_index(metronome::practice_measures, s.gap_silent));
  count_in_combo.set_index(s.count_in);
  one_check.set_checked(s.start_on_one);
}

metronome::PracticeSettings FormPractice::current() const {
  const auto pick = [](const auto& choices, const CyclicCombo& c) {
    // A combo with nothing selected may have a negative index; it then counts as the first choice.
    return choices[static_cast<std::size_t>(std::max(c.index, 0))];
  };
  metronome::PracticeSettings s;
  s.trainer = trainer_check.checked;
  s.trainer_start = kMinTempo + std::max(start_combo.index, 0);
  s.trainer_target = kMinTempo + std::max(target_combo.index, 0);
  s.trainer_step = pick(metronome::trainer_steps, step_combo);
  s.trainer_every = pick(metronome::practice_measures, every_combo);
  s.gap = gap_check.checked;
  s.gap_play = pick(metronome::practice_measures, play_combo);
  s.gap_silent = pick(metronome::practice_measures, silent_combo);
  s.count_in = std::max(count_in_combo.index, 0);
  s.start_on_one = one_check.checked;
  // The controls are set independently of each other, so the combined result is limited again
  // before it is used.
  return metronome::limit_practice(s);
}

int FormPractice::on_click(zazaviz::Control* sender, int value) {
  if (sender == &ok_button) {
    // The result is stored before closing. Cancel closes without touching chosen or accepted, so
    // the edits are dropped.
    chosen = current();
    accepted = true;
    close();
    return 0;
  }
  if (sender == &cancel_button) {
    close();
    return 0;
  }
  return zazaviz::Form::on_click(sender, value);
}

int FormPractice::on_command(const std::u16string& command) {
  if (command == u"#ScreenResolution#") {
    dialogs::load_skin_for_screen(*properties);  // the reload keeps what the dialog shows
    return 0;
  }
  return zazaviz::Form::on_command(command);
}

void FormPractice::reload() {
  // The edits not yet confirmed are read before the base class reloads and fill_items() empties
  // the lists. Showing chosen instead would lose them.
  const metronome::PracticeSettings shown = current();
  zazaviz::Form::reload();
  fill_items();
  show(shown);
}
