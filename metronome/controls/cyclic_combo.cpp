/*
 * Brings arrow clicks, arrow keys and owner calls together in set_index, the one place that keeps
 * index, text and button states in step. A key takes the longer way: it presses a button, whose
 * click then arrives in on_click.
 */
#include "metronome/controls/cyclic_combo.h"

CyclicCombo::CyclicCombo(zazaviz::Container& container, const std::u16string& name)
    : zazaviz::ControlPanel(container, name),
      left_button(*children, u"btnLeft"),
      right_button(*children, u"btnRight"),
      text_frame(*children, u"frmText"),
      focus_frame(*children, u"frmFocus") {
  left_button.set_focusable(false);
  right_button.set_focusable(false);
  focus_frame.set_visible(false);
}

CyclicCombo::~CyclicCombo() = default;

int CyclicCombo::on_click(zazaviz::Control* sender, int value) {
  // The selection moves before the click is passed on, so the owner's on_click already finds the
  // new `index`.
  if (sender == &left_button) {
    set_index(index - 1);
  } else if (sender == &right_button) {
    set_index(index + 1);
  }
  return container->on_click(this, value);
}

void CyclicCombo::on_focus_gained() {
  zazaviz::ControlPanel::on_focus_gained();
  focus_frame.set_visible(true);
}

void CyclicCombo::on_focus_lost() {
  // The key-up of an arrow still held may go to another control, so both buttons are released
  // here.
  left_button.set_key_pressed(false);
  right_button.set_key_pressed(false);
  focus_frame.set_visible(false);
  zazaviz::ControlPanel::on_focus_lost();
}

bool CyclicCombo::on_key_down(int key_code) {
  return press_arrow_key(left_button, right_button, key_code, true);
}

bool CyclicCombo::on_key_up(int key_code) {
  return press_arrow_key(left_button, right_button, key_code, false);
}

void CyclicCombo::reload_properties() {
  zazaviz::ControlPanel::reload_properties();
  set_index(index);
}

void CyclicCombo::set_index(std::int32_t i) {
  const std::int32_t old = index;
  if (items.empty()) {
    index = -1;
    text_frame.set_text(u"");
    left_button.set_enabled(false);
    right_button.set_enabled(false);
  } else {
    // In 64 bits: the list may be longer than any int32 index, and -INT32_MIN overflows.
    const auto count = static_cast<std::int64_t>(items.size());
    const std::int64_t wanted = i;
    std::int64_t at = 0;
    if (cyclic) {
      // The remainder keeps the sign of `wanted`: with 4 items, -1 stays -1 and becomes 3, while 4
      // gives 0.
      at = wanted % count;
      if (at < 0) at += count;
      left_button.set_enabled(true);
      right_button.set_enabled(true);
    } else {
      at = wanted < 0 ? 0 : (wanted > count - 1 ? count - 1 : wanted);
      left_button.set_enabled(at >= 1);
      right_button.set_enabled(at < count - 1);
    }
    index = static_cast<std::int32_t>(at);
    text_frame.set_text(items[static_cast<std::size_t>(at)]);
  }
  // Reported last, when text and buttons already match the new index.
  if (index != old) container->on_selection_changed(this);
}

void CyclicCombo::set_cyclic(bool flag) {
  cyclic = flag;
  set_index(index);
}

void CyclicCombo::refresh() {
  // After an empty list `index` is -1: with 3 new items a cyclic combo lands on 2, a non-cyclic
  // one on 0.
  set_index(index);
}
