// A selector showing one text out of a list between a left and a right arrow button. It either
// wraps around at the ends (`cyclic`, the default) or stops there, with the arrow that can go no
// further disabled. Its children come from the panel's template form by fixed names: "btnLeft",
// "btnRight", "frmText" (the current item) and "frmFocus" (shown while the combo has the focus).
// The arrow keys press the arrow buttons, so holding one repeats as holding the button does.
// Every change of `index` reaches the owner as on_selection_changed with the combo as sender;
// clicks of the arrows go on to the owner with the combo as sender. UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "controls/control_frame.h"
#include "controls/control_panel.h"
#include "metronome/controls/control_butt.h"

class CyclicCombo : public zazaviz::ControlPanel {
 public:
  // Empty (`index` -1) and cyclic; the buttons never take the focus; the focus frame is hidden.
  CyclicCombo(zazaviz::Container& container, const std::u16string& name);

  int on_click(zazaviz::Control* sender, int value) override;
  ~CyclicCombo() override;
  void on_focus_gained() override;
  void on_focus_lost() override;
  // Left and right arrow: press and release the matching button; other keys are not handled.
  bool on_key_down(int key_code) override;
  bool on_key_up(int key_code) override;
  // Puts the current item's text into the newly loaded frame.
  void reload_properties() override;

  // Any value is safe: an empty list gives -1, a cyclic list wraps (negative values too), a
  // non-cyclic one clamps. Sets the text and the buttons; reports a change of `index`.
  void set_index(std::int32_t i);
  void set_cyclic(bool flag);
  // After the owner changed `items`.
  void refresh();

  std::int32_t index = -1;
  bool cyclic = true;
  std::vector<std::u16string> items;
  ControlButt left_button;
  ControlButt right_button;
  zazaviz::ControlFrame text_frame;
  zazaviz::ControlFrame focus_frame;
};
