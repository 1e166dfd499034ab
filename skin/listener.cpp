/*
 * Gives every notification a body that ignores its arguments, so a receiver overrides just the
 * ones it cares about. A sender cannot tell an unhandled notification from one whose receiver
 * returned 0. An override whose signature differs does not replace the default, which then answers
 * silently unless the override keyword makes the compiler object.
 */
#include "skin/listener.h"

namespace zazaviz {

int Listener::on_click(Control*, int) {
  return 0;
}
int Listener::on_double_click(Control*) {
  return 0;
}
int Listener::on_changed(Control*) {
  return 0;
}
int Listener::on_pressed(Control*) {
  return 0;
}
int Listener::on_released(Control*) {
  return 0;
}
int Listener::on_hover_started(Control*) {
  return 0;
}
int Listener::on_hover_ended(Control*) {
  return 0;
}
int Listener::on_drag_started(Control*) {
  return 0;
}
int Listener::on_drag_ended(Control*) {
  return 0;
}
int Listener::on_text_changed(Control*) {
  return 0;
}
int Listener::on_scrolled(Control*, int) {
  return 0;
}
int Listener::on_checked_changed(Control*) {
  return 0;
}
int Listener::on_item_chosen(Control*, int) {
  return 0;
}
int Listener::on_command(const std::u16string&) {
  return 0;
}
int Listener::on_position_requested(Control*, double) {
  return 0;
}
int Listener::on_value_changed(Control*) {
  return 0;
}
int Listener::on_range_changed(Control*) {
  return 0;
}
int Listener::on_edit_started(Control*) {
  return 0;
}
int Listener::on_edit_ended(Control*) {
  return 0;
}
int Listener::on_selection_changed(Control*) {
  return 0;
}
int Listener::on_item_activated(Control*, int) {
  return 0;
}
int Listener::on_focus_request() {
  return 0;
}
// The entry is left untouched, so it keeps whatever children it had before the call.
int Listener::on_fill_menu(MenuEntry&) {
  return 0;
}
int Listener::on_closing(Control*) {
  return 0;
}

}  // namespace zazaviz
