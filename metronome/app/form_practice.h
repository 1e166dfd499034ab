// The practice dialog: the speed trainer, gap training, count-in and start on the one, and the
// time played in this sitting and today. It is the application skin's "FormPractice" form, drawn
// in the main form's look. The choices start from `initial`; OK ("btnOk") keeps them in
// `chosen` and sets `accepted`, Cancel ("btnCancel") and closing the window leave them. Up and
// Down move the focus, Left and Right change the focused selector, Enter toggles a check box.
// UI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "controls/control_button.h"
#include "controls/control_frame.h"
#include "menus/menu_main.h"
#include "metronome/controls/cyclic_combo.h"
#include "metronome/engine/practice.h"
#include "skin/form.h"

inline constexpr char16_t kPracticeForm[] = u"FormPractice";

// A practice time as shown: "m:ss" under an hour, else "h:mm" and the language's hour sign.
std::u16string practice_time_text(std::int64_t ms, const std::u16string& hours);

class FormPractice : public zazaviz::Form {
 public:
  FormPractice(zazaviz::Form* parent, zazaviz::Properties& properties,
               const metronome::PracticeSettings& initial, std::int64_t ms_sitting,
               std::int64_t ms_today);
  ~FormPractice() override;

  int on_click(zazaviz::Control* sender, int value) override;
  int on_command(const std::u16string& command) override;
  // The texts again in the new language; the choices stay.
  void reload() override;

  // The choices the controls show now.
  metronome::PracticeSettings current() const;

  metronome::PracticeSettings chosen;
  bool accepted = false;

  zazaviz::ControlCheckBox trainer_check;
  CyclicCombo start_combo;
  CyclicCombo target_combo;
  CyclicCombo step_combo;
  CyclicCombo every_combo;
  zazaviz::ControlCheckBox gap_check;
  CyclicCombo play_combo;
  CyclicCombo silent_combo;
  CyclicCombo count_in_combo;
  zazaviz::ControlCheckBox one_check;
  zazaviz::ControlFrame sitting_frame;
  zazaviz::ControlFrame today_frame;
  zazaviz::ControlButton ok_button;
  zazaviz::ControlButton cancel_button;
  zazaviz::ControlMenuMain main_menu;

 private:
  // The items of every selector in the current language, keeping their indexes.
  void fill_items();
  void show(const metronome::PracticeSettings& s);

  std::int64_t ms_sitting_;
  std::int64_t ms_today_;
};
