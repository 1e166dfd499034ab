/*
 * Gives a skin element its default behaviour: it reads the common properties, keeps rectangle and
 * flags, and hands events on to its container. Typed lookups go through the container's property
 * store, under a key chosen by the control's mode. Setters change a field and then settle what
 * depends on it: repaint, focus and notification. A notification may destroy the control, so the
 * setters that go on afterwards first ask the container whether it is still registered. Pointer,
 * key and text handlers do nothing here and leave the reaction to overrides.
 */
#include "skin/control.h"

#include <set>

#include "foundation/os/log.h"
#include "skin/container.h"
#include "skin/form.h"
#include "skin/properties.h"

namespace zazaviz {

int anchor_from_keyword(const std::u16string& keyword) {
  if (keyword == u"MIN_SIDE") return kAnchorMinSide;
  if (keyword == u"BOTH_SIDE") return kAnchorBothSide;
  if (keyword == u"MAX_SIDE") return kAnchorMaxSide;
  if (keyword == u"RATIO") return kAnchorRatio;
  if (keyword == u"CENTER") return kAnchorCenter;
  return kAnchorMinSide;
}

Control::Control(Container& owner, const std::u16string& control_name, int control_mode)
    : mode(control_mode), container(&owner) {
  // The name has to be stored before any property is read, because lookup_name() picks one of
  // these two fields by mode. The other field stays empty.
  if (mode == kModeKind) {
    kind_name = control_name;
  } else {
    name = control_name;
  }
  // The base version, whatever the subclass: its own fields do not exist yet.
  if (mode != kModeCode) read_common_properties();
  // Comes last, so the container finds the anchors, skin rectangle, tab order and z-order already
  // filled in when it places the control.
  container->register_control(*this);
}

// The subclass part is already gone here, so a virtual call made on the control while it
// unregisters reaches the versions of this class, not the overrides.
Control::~Control() {
  container->unregister_control(*this);
}

// Notifications that go up to the container.
int Control::on_click(Control* sender, int value) {
  // The sender is passed on unchanged in this and the following notifications, so the container
  // learns which control raised the event even when another control forwarded it.
  return container->on_click(sender, value);
}
int Control::on_changed(Control* sender) {
  return container->on_changed(sender);
}
int Control::on_released(Control* sender) {
  return container->on_released(sender);
}
int Control::on_text_changed(Control* sender) {
  return container->on_text_changed(sender);
}
int Control::on_checked_changed(Control* sender) {
  return container->on_checked_changed(sender);
}
int Control::on_item_chosen(Control* sender, int index) {
  return container->on_item_chosen(sender, index);
}
int Control::on_command(const std::u16string& command) {
  return container->on_command(command);
}
int Control::on_position_requested(Control* sender, double value) {
  return container->on_position_requested(sender, value);
}
int Control::on_value_changed(Control* sender) {
  return container->on_value_changed(sender);
}
int Control::on_range_changed(Control* sender) {
  return container->on_range_changed(sender);
}
int Control::on_edit_started(Control* sender) {
  return container->on_edit_started(sender);
}
int Control::on_edit_ended(Control* sender) {
  return container->on_edit_ended(sender);
}
int Control::on_selection_changed(Control* sender) {
  return container->on_selection_changed(sender);
}
int Control::on_item_activated(Control* sender, int index) {
  return container->on_item_activated(sender, index);
}
int Control::on_fill_menu(MenuEntry& entry) {
  return container->on_fill_menu(entry);
}
int Control::on_closing(Control* sender) {
  return container->on_closing(sender);
}

void Control::set_zorder(int z) {
  zorder = z;
  container->sort_controls();
}

void Control::set_focusable(bool f) {
  focusable = f;
  // Asks the virtual is_focusable() and not the new flag, so a subclass with its own rule for
  // taking the focus also decides whether it must be given up.
  if (!is_focusable() && container->focused == this) container->move_focus(true);
}

bool Control::is_focusable() {
  return focusable;
}
bool Control::on_window_activated() {
  return false;
}
void Control::on_focus_gained() {
  // The focus picture is drawn only while the control has the focus, so both gaining and losing it
  // change the pixels.
  invalidate();
}
void Control::on_focus_lost() {
  invalidate();
}
void Control::on_shown(bool) {}
bool Control::wants_hold_gesture(Point) {
  return hold_gesture;
}
void Control::on_enabled_changed(bool) {}

// Ignores the dirty rectangle and draws the focus picture over the whole control. An override that
// wants the picture on top has to call this after its own drawing.
void Control::paint(Canvas& canvas, Point, Size) {
  if (container->is_focused(this)) focus_picture.draw(canvas, position, size);
}

Cursor Control::cursor() {
  return cursor_;
}

bool Control::contains_point(Point p) {
  // The far edges are excluded so that neighbours never share a pixel: at x 10 with width 20 the
  // control covers 10 to 29, and 30 belongs to the next one. A zero width or height contains no
  // point.
  return p.x >= position.x && p.x < position.x + size.width && p.y >= position.y &&
         p.y < position.y + size.height;
}

void Control::on_pointer_enter() {}
void Control::on_pointer_move(Point) {}
void Control::on_pointer_leave(Control*) {}
void Control::on_pointer_down(Point, int) {}
void Control::on_pointer_up(Point, int) {}
void Control::on_context_down(Point, int) {}
void Control::on_context_up(Point, int) {}
void Control::on_middle_down(Point, int) {}
void Control::on_middle_up(Point, int) {}
void Control::on_pointer_extra(Point, int) {}
bool Control::on_text(const std::u16string&) {
  return false;
}
bool Control::on_key_down(int) {
  return false;
}
bool Control::on_key_up(int) {
  return false;
}
void Control::on_timer() {}

void Control::dispatch_timer(std::uint64_t id) {
  // Zero means that no timer is running. A restart gets a new id, so a late tick of the stopped
  // timer is dropped: with timer_id now 8, a tick carrying 7 does nothing.
  if (timer_id != 0 && id == timer_id) on_timer();
}

void Control::set_rect(Point new_position, Size new_size) {
  if (new_position == position && new_size == size) return;
  // invalidate() reads position and size at the time of the call, so this one marks the old area
  // and the one after the assignments the new area. Without it, a control moved from x 0 to x 50
  // would leave its old pixels behind.
  invalidate();
  position = new_position;
  size = new_size;
  invalidate();
}

// Answers with the size read from the skin, which set_rect() never changes, so stretching a
// control does not alter its design size.
Size Control::design_size() {
  return skin_size;
}

void Control::reload_properties() {
  if (mode != kModeCode) read_common_properties();
}

Container* Control::inner_container() {
  return nullptr;
}

bool Control::paints_opaque(Point, Size) {
  return false;
}

// Runs at construction and again on reload. Apart from the cursor, a property the skin does not
// set goes back to a fixed fallback and not to the current value, so a reload also replaces a
// z-order set by code.
void Control::read_common_properties() {
  // Without a skin cursor the present one is kept, so a cursor chosen by code survives a reload.
  if (Cursor c = get_cursor(u"Cursor", nullptr)) cursor_ = c;
  anchor_x = anchor_from_keyword(get_string(u"AnchorX", u""));
  anchor_y = anchor_from_keyword(get_string(u"AnchorY", u""));
  focus_picture = get_picture(u"Focus", Picture());
  tab_order = get_integer(u"TabOrder", 0);
  Point p = get_point(u"Position", Point{});
  // A size is stored like a point, with x as the width and y as the height: 240 and 20 give a
  // control 240 wide and 20 high.
  Point s = get_point(u"Size", Point{});
  // Only the skin rectangle is stored. The live position and size change through set_rect(), which
  // also repaints.
  skin_position = p;
  skin_size = Size{s.x, s.y};
  // Read only to be reported: a value the skin gives for this or the other reported properties is
  // not applied to the control's flags.
  report_unsupported_count(u"Visible");
  report_unsupported_count(u"Enabled");
  report_unsupported_count(u"Gestures");
  zorder = get_integer(u"ZOrder", 0);
  report_unsupported_count(u"WantFocus");
}

bool Control::visible_to_user() const {
  return visible && container->visible;
}
bool Control::accepts_input() const {
  return enabled && container->enabled;
}

void Control::set_visible(bool v) {
  bool before = visible_to_user();
  // Compares what the user sees before and after, not the flag alone. In a hidden container both
  // sides are false, so the flag is stored without a notification or repaint and takes effect once
  // the container is shown.
  if (before != (v && container->visible)) {
    // Invalidate while still shown, so hiding clears the old pixels too.
    if (before) invalidate();
    visible = v;
    // Kept in a local because on_shown() may delete this control, after which its container field
    // must not be read. The check below only needs the pointer value.
    Container* owner = container;
    on_shown(visible_to_user());
    if (!owner->is_registered(this)) return;  // it destroyed itself
    invalidate();
  } else {
    visible = v;
  }
  // Runs even when nothing visible changed, so a control that is hidden to the user does not stay
  // focused.
  if (!visible_to_user() && container->focused == this) {
    container->move_focus(true);
    // Nothing else to take it: the hidden control must not keep it.
    if (container->focused == this) container->set_focused_control(nullptr);
  } else if (visible_to_user() && accepts_input() && is_focusable() && !container->focused) {
    // A newly shown control takes the focus only when no other control holds it and it can use it.
    container->set_focused_control(this);
  }
}

void Control::set_enabled(bool e) {
  bool before = accepts_input();
  enabled = e;
  // In a disabled container the combined state stays false whatever the flag says, so neither a
  // notification nor a repaint follows.
  if (before != accepts_input()) {
    Container* owner = container;
    on_enabled_changed(accepts_input());
    if (!owner->is_registered(this)) return;  // it destroyed itself
    invalidate();
  }
  // Only giving up the focus is handled here: unlike showing a control, enabling one does not
  // claim a free focus.
  if (!accepts_input() && container->focused == this) {
    container->move_focus(true);
    if (container->focused == this) container->set_focused_control(nullptr);
  }
}

void Control::invalidate() {
  // Without a window there is nothing to repaint, and a control hidden by its own flag or its
  // container's has no pixels on screen.
  if (!visible_to_user() || !container->window) return;
  container->window->invalidate_rect(position, size);
}

void Control::start_timer(double seconds) {
  stop_timer();
  // With no window the id stays 0, so stop_timer() and dispatch_timer() then have nothing to act
  // on.
  if (container->window) timer_id = container->window->start_window_timer(seconds);
}

void Control::stop_timer() {
  if (timer_id != 0 && container->window) container->window->stop_window_timer(timer_id);
  // Cleared even when there was no window to ask, so that a tick still on its way no longer
  // matches.
  timer_id = 0;
}

void Control::report_unsupported_count(const std::u16string& property) {
  // The fallback serves as a marker: any other answer must come from the skin. A skin value equal
  // to the marker counts as not set.
  if (get_integer(property, 199901) != 199901) report_unsupported(u"Count", property);
}

void Control::report_unsupported_string(const std::u16string& property) {
  if (get_string(property, u"199901") != u"199901") report_unsupported(u"String", property);
}

namespace {
// What was reported since the form's start or reload began: a reload makes the listed controls
// anew (their constructors read the common properties) and then reads every control again.
std::set<std::u16string>& reported() {
  static std::set<std::u16string> texts;
  return texts;
}
}  // namespace

void begin_unsupported_reports() {
  reported().clear();
}

void Control::report_unsupported(const std::u16string& kind, const std::u16string& property) {
  std::u16string text = u"Form {" + container->form_name + u"}\n" + u"Control {" + name + u"}\n" +
                        kind + u" Property {" + property + u"}\n";
  // The lookup name is part of the key because the text holds only the control name, which is
  // empty for kind controls. Two kinds on one form that set the same property would otherwise give
  // equal texts, and the second would be dropped. The entry is made before the box opens, so a
  // repeat raised meanwhile is silent.
  if (!reported().insert(lookup_name() + u'\n' + text).second) return;
  os::get_log() << u"Unsupported: " << text;
  if (container->window) {
    container->window->message_box(u"Unsupported", text);
  } else {
    platform::shell::message_box(0, u"Unsupported", text);
  }
}

// Lookups: (form, name), or (empty form, kind name) for kind controls.
const std::u16string& Control::lookup_form() const {
  // Static because the function returns a reference, which must outlive the call.
  static const std::u16string none;
  return mode == kModeKind ? none : container->form_name;
}
const std::u16string& Control::lookup_name() const {
  return mode == kModeKind ? kind_name : name;
}

// This and the following lookups share one key and do not test for code mode: a code control that
// calls them is looked up by form and name, like a skin control.
Color Control::get_color(const std::u16string& property, Color fallback) {
  return container->properties->get_color(lookup_form(), lookup_name(), property, fallback);
}
std::u16string Control::get_string(const std::u16string& property, const std::u16string& fallback) {
  return container->properties->get_string(lookup_form(), lookup_name(), property, fallback);
}
std::int32_t Control::get_integer(const std::u16string& property, std::int32_t fallback) {
  return container->properties->get_integer(lookup_form(), lookup_name(), property, fallback);
}
std::int32_t Control::get_scaled_integer(const std::u16string& property, std::int32_t fallback) {
  return container->properties->get_scaled_integer(lookup_form(), lookup_name(), property,
                                                   fallback);
}
Point Control::get_point(const std::u16string& property, Point fallback) {
  return container->properties->get_point(lookup_form(), lookup_name(), property, fallback);
}
Cursor Control::get_cursor(const std::u16string& property, Cursor fallback) {
  return container->properties->get_cursor(lookup_form(), lookup_name(), property, fallback);
}
Picture Control::get_picture(const std::u16string& property, const Picture& fallback) {
  return container->properties->get_picture(lookup_form(), lookup_name(), property, fallback);
}
Font Control::get_font(const std::u16string& property, const Font& fallback) {
  return container->properties->get_font(lookup_form(), lookup_name(), property, fallback);
}

std::u16string Control::translate(const std::u16string& text) const {
  // Translation depends on the text alone; neither form nor control name takes part in the lookup.
  return container->properties->translate(text);
}

}  // namespace zazaviz
