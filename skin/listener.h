// The notifications through which controls report to their container, and containers to the form
// or composite control that listens to them.
//
// Every operation returns an integer; a forwarded notification returns what its receiver
// returned. The defaults here do nothing and return 0. `Control` forwards the "up" ones to its
// container and `Container` to its listener (see control.h and container.h); a composite control
// overrides what it handles and may send new notifications upward as sender. The order of the
// operations is fixed: the unnamed-by-use slots keep their place for controls that come later.
#pragma once

#include <string>

namespace zazaviz {

class Control;
struct MenuEntry;

class Listener {
 public:
  virtual ~Listener() = default;

  // A button was activated, or a composite control reports a click; `value` is the sender's.
  virtual int on_click(Control* sender, int value);
  virtual int on_double_click(Control* sender);
  virtual int on_changed(Control* sender);
  virtual int on_pressed(Control* sender);
  virtual int on_released(Control* sender);
  virtual int on_hover_started(Control* sender);
  virtual int on_hover_ended(Control* sender);
  virtual int on_drag_started(Control* sender);
  virtual int on_drag_ended(Control* sender);
  virtual int on_text_changed(Control* sender);
  virtual int on_scrolled(Control* sender, int amount);
  virtual int on_checked_changed(Control* sender);
  virtual int on_item_chosen(Control* sender, int index);
  // A menu item, a soft key or the window layer ("#ScreenResolution#") names a command.
  virtual int on_command(const std::u16string& command);
  // A progress bar dragged by the user asks for the value `value`.
  virtual int on_position_requested(Control* sender, double value);
  virtual int on_value_changed(Control* sender);
  virtual int on_range_changed(Control* sender);
  virtual int on_edit_started(Control* sender);
  virtual int on_edit_ended(Control* sender);
  virtual int on_selection_changed(Control* sender);
  virtual int on_item_activated(Control* sender, int index);
  // A child of a composite control asks for the keyboard focus.
  virtual int on_focus_request();
  // The menu layer is about to show `entry`: fill in its children.
  virtual int on_fill_menu(MenuEntry& entry);
  virtual int on_closing(Control* sender);
};

}  // namespace zazaviz
