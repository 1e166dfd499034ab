/*
 * Drives a z-ordered list of control pointers: hit tests walk it from the top, painting from the
 * bottom, and a geometry change places each entry by its anchors. Pointer input stays with the
 * control that took the press until its last button is up, and otherwise goes to the topmost hit;
 * keys and text go to the focused control. A callback may destroy controls, so unregistering
 * clears the focus, capture and hover pointers, and much of the code asks is_registered before it
 * goes on. The design size must be read before controls are created, since registration lays each
 * one out against it.
 */
#include "skin/container.h"

#include <algorithm>
#include <map>

#include "canvas/cursor.h"
#include "foundation/os/log.h"
#include "skin/device.h"
#include "skin/form.h"
#include "skin/keys.h"
#include "skin/properties.h"

namespace zazaviz {

namespace {

// Built on first use, so even a registration made during static initialisation finds the table
// constructed.
std::map<std::u16string, ControlFactory>& kind_table() {
  static std::map<std::u16string, ControlFactory> table;
  return table;
}

// These values index `pressed`, so they must stay within its three slots.
enum { kPrimary = 0, kMiddle = 1, kContext = 2 };

}  // namespace

void register_control_kind(const std::u16string& kind_name, ControlFactory factory) {
  kind_table()[kind_name] = std::move(factory);
}

void clear_control_kinds() {
  kind_table().clear();
}

// True for an entry with an empty factory too, although create_listed_controls passes over such an
// entry.
bool control_kind_registered(const std::u16string& kind_name) {
  return kind_table().count(kind_name) != 0;
}

void layout_axis(int anchor, std::int32_t origin, std::int32_t extent_now, std::int32_t design,
                 std::int32_t start, std::int32_t extent, std::int32_t& new_start,
                 std::int32_t& new_extent) {
  // In 64 bits, the results limited to 32: a large screen times a large position, or nested
  // panels growing a place at each level, must not wrap round.
  using I = std::int64_t;
  const I o = origin, now = extent_now, d = design, p = start, e = extent;
  I at = o + p, length = e;
  switch (anchor) {
    case kAnchorBothSide:
      // The far margin stays fixed: design 200, now 300 and extent 180 give 280.
      length = e + (now - d);
      break;
    case kAnchorMaxSide:
      at = o + p + (now - d);
      break;
    case kAnchorRatio:
      if (d != 0) {
        at = o + now * p / d;
        // The length is the scaled end minus the scaled start, so neighbours that touch in the
        // design still touch after rounding. With design 100, now 150, start 1 and extent 1, the
        // control runs from 1 to 3, and one that starts at 2 is placed at 3.
        length = now * (e + p) / d - now * p / d;
      }
      break;
    case kAnchorCenter:
      // A design extent of 0 gives no relative place to keep: the control stays where the skin
      // puts it, as RATIO does.
      if (d != 0) at = now * (p + e / 2) / d + o - e / 2;
      break;
    default:
      break;
  }
  auto limit = [](I v) {
    return static_cast<std::int32_t>(std::clamp<I>(v, INT32_MIN, INT32_MAX));
  };
  new_start = limit(at);
  new_extent = limit(length);
}

Container::Container(Form* form_window, Properties& props, const std::u16string& name,
                     int container_mode, Listener* container_listener)
    : mode(container_mode), properties(&props), listener(container_listener), window(form_window) {
  if (mode == kModeKind) {
    kind_name = name;
  } else {
    form_name = name;
  }
  read_design_size();
  // With the current size equal to the design size, each anchor rule yields the skin's own start
  // and extent until set_geometry is called.
  size = design_size;
}

// Emptied in the body, while every field is still alive, because a control's destruction calls
// unregister_control, which reads and writes them.
Container::~Container() {
  while (!owned.empty()) owned.pop_back();
}

void Container::read_design_size() {
  design_size = Size{};
  if (mode == kModeCode || form_name.empty()) return;
  Point s = properties->get_form_point(form_name, u"Size", Point{});
  // The first result serves as the fallback, so a form without the second property keeps its plain
  // size.
  if (is_smartphone()) s = properties->get_form_point(form_name, u"SizeNoButtons", s);
  design_size = Size{s.x, s.y};
}

// Listener: the seven notifications a control answers with 0 are Listener's own (0 here too);
// the others go to the listener.
#define ZAZAVIZ_UP(call) return listener ? listener->call : 0
// The sender is passed on unchanged, so the listener sees the control itself and not this
// container.
int Container::on_click(Control* s, int v) {
  ZAZAVIZ_UP(on_click(s, v));
}
int Container::on_changed(Control* s) {
  ZAZAVIZ_UP(on_changed(s));
}
int Container::on_released(Control* s) {
  ZAZAVIZ_UP(on_released(s));
}
int Container::on_text_changed(Control* s) {
  ZAZAVIZ_UP(on_text_changed(s));
}
int Container::on_checked_changed(Control* s) {
  ZAZAVIZ_UP(on_checked_changed(s));
}
int Container::on_item_chosen(Control* s, int i) {
  ZAZAVIZ_UP(on_item_chosen(s, i));
}
int Container::on_command(const std::u16string& c) {
  ZAZAVIZ_UP(on_command(c));
}
int Container::on_position_requested(Control* s, double v) {
  ZAZAVIZ_UP(on_position_requested(s, v));
}
int Container::on_value_changed(Control* s) {
  ZAZAVIZ_UP(on_value_changed(s));
}
int Container::on_range_changed(Control* s) {
  ZAZAVIZ_UP(on_range_changed(s));
}
int Container::on_edit_started(Control* s) {
  ZAZAVIZ_UP(on_edit_started(s));
}
int Container::on_edit_ended(Control* s) {
  ZAZAVIZ_UP(on_edit_ended(s));
}
int Container::on_selection_changed(Control* s) {
  ZAZAVIZ_UP(on_selection_changed(s));
}
int Container::on_item_activated(Control* s, int i) {
  ZAZAVIZ_UP(on_item_activated(s, i));
}
int Container::on_focus_request() {
  ZAZAVIZ_UP(on_focus_request());
}
int Container::on_fill_menu(MenuEntry& e) {
  ZAZAVIZ_UP(on_fill_menu(e));
}
int Container::on_closing(Control* s) {
  ZAZAVIZ_UP(on_closing(s));
}
#undef ZAZAVIZ_UP

void Container::register_control(Control& control) {
  // Any number of controls may be unnamed; only non-empty names must be unique.
  if (!control.name.empty() && find_control(control.name)) {
    os::fatal_error(u"Container::register_control",
                    u"control with id {" + control.name + u"} already exists in container");
  }
  // Finds the first control whose z-order is not lower, so a newcomer goes beneath those of equal
  // z-order: with 1, 2, 2 in the list, another 2 lands at index 1. This relies on the list being
  // sorted already.
  auto at = std::find_if(controls.begin(), controls.end(),
                         [&](const Control* c) { return !(c->zorder < control.zorder); });
  controls.insert(at, &control);
  // Placed at once, so a control added after the container was sized needs no further
  // set_geometry.
  layout_control(control);
}

void Container::unregister_control(Control& control) {
  // Cleared without on_focus_lost, as the control may be in the middle of its destruction.
  if (focused == &control) focused = nullptr;
  if (captured == &control) {
    captured = nullptr;
    // The held buttons go with the capture; releases that arrive later find no captured control
    // and are dropped.
    pressed = {};
  }
  if (hovered == &control) hovered = nullptr;
  control.stop_timer();
  controls.erase(std::remove(controls.begin(), controls.end(), &control), controls.end());
}

// A notification may destroy controls (a timer closing a dialog), so the walks over a copy of
// the list ask this before each call.
bool Container::is_registered(const Control* control) const {
  // Compares addresses only and never follows the pointer, so it can be asked about a control that
  // has been destroyed.
  return std::find(controls.begin(), controls.end(), control) != controls.end();
}

Control* Container::find_control(const std::u16string& name) const {
  for (Control* c : controls) {
    if (c->name == name) return c;
  }
  return nullptr;
}

void Container::create_listed_controls() {
  if (mode == kModeCode || form_name.empty()) return;
  std::int32_t count = properties->control_count(form_name);
  for (std::int32_t i = 0; i < count; ++i) {
    ControlEntry entry = properties->control_at(form_name, i);
    auto kind = kind_table().find(entry.kind);
    // An unknown kind or an empty factory is skipped silently, and the rest of the list is still
    // created.
    if (kind == kind_table().end() || !kind->second) continue;
    std::unique_ptr<Control> control = kind->second(*this, entry.name);
    // The control entered `controls` during its own construction; `owned` only keeps it alive. A
    // factory may return null to create nothing.
    if (control) owned.push_back(std::move(control));
  }
}

void Container::sort_controls() {
  std::stable_sort(controls.begin(), controls.end(),
                   [](const Control* a, const Control* b) { return a->zorder < b->zorder; });
}

// Works from the skin's values and not from the control's present rectangle, so rounding does not
// build up over repeated resizes.
void Container::layout_control(Control& c) const {
  Point p;
  Size s;
  layout_axis(c.anchor_x, position.x, size.width, design_size.width, c.skin_position.x,
              c.skin_size.width, p.x, s.width);
  layout_axis(c.anchor_y, position.y, size.height, design_size.height, c.skin_position.y,
              c.skin_size.height, p.y, s.height);
  c.set_rect(p, s);
}

void Container::set_geometry(Point new_position, Size new_size) {
  position = new_position;
  size = new_size;
  for (auto it = controls.rbegin(); it != controls.rend(); ++it) layout_control(**it);
}

// The old skin controls must go before new ones are created, because a second control with the
// same name is a fatal error.
void Container::reload() {
  while (!owned.empty()) owned.pop_back();
  read_design_size();
  create_listed_controls();
  // Copy: a reload may create or destroy controls of composite children.
  std::vector<Control*> all = controls;
  for (Control* c : all) {
    if (is_registered(c)) c->reload_properties();
  }
  // Sorted last, in case re-reading the properties changed a z-order: insertion, hit tests and
  // painting all depend on the order.
  sort_controls();
}

// Inverts the BOTH_SIDE rule of layout_axis: with design width 200, a control of skin width 180
// that wants 220 needs 200 + (220 - 180) = 240. The result is never below the design size.
Size Container::required_size() const {
  Size r = design_size;
  for (const Control* c : controls) {
    Size d = const_cast<Control*>(c)->design_size();
    if (c->anchor_x == kAnchorBothSide)
      r.width = std::max(r.width, design_size.width + (d.width - c->skin_size.width));
    if (c->anchor_y == kAnchorBothSide)
      r.height = std::max(r.height, design_size.height + (d.height - c->skin_size.height));
  }
  return r;
}

void Container::set_visible(bool v) {
  if (v == visible) return;
  visible = v;
  std::vector<Control*> all = controls;
  for (Control* c : all) {
    // Controls hidden by their own flag are not told, as nothing changes for them.
    if (is_registered(c) && c->visible) c->on_shown(v);
  }
}

void Container::set_enabled(bool e) {
  if (e == enabled) return;
  enabled = e;
  if (!e) {
    set_hovered(nullptr);
    if (Control* c = captured) {
      // All three releases are sent, whichever buttons are down. The local `c` is needed because
      // unregistering sets `captured` to null if one of the calls destroys the control.
      pressed = {};
      c->on_pointer_up(pointer_position, 0);
      if (is_registered(c)) c->on_middle_up(pointer_position, 0);
      if (is_registered(c)) c->on_context_up(pointer_position, 0);
      captured = nullptr;
    }
  }
  std::vector<Control*> all = controls;
  for (Control* c : all) {
    if (!is_registered(c) || !c->enabled) continue;
    c->on_enabled_changed(e);
    if (!is_registered(c)) continue;
    // The flag is already off: invalidate straight, as the control would when enabled.
    if (c->visible_to_user() && window) window->invalidate_rect(c->position, c->size);
  }
}

// A control that does not accept input still wins the hit, so callers get it and not the one
// beneath, and input does not fall through.
Control* Container::control_at(Point point) const {
  for (auto it = controls.rbegin(); it != controls.rend(); ++it) {
    Control* c = *it;
    if (c->visible_to_user() && c->contains_point(point)) return c;
  }
  return nullptr;
}

void Container::set_hovered(Control* control) {
  if (control != hovered) {
    Control* old = hovered;
    // Stored before the notifications, so that a control destroyed by one of them can still be
    // cleared from the field.
    hovered = control;
    // Each notification may destroy its control (or the other one): unregistering clears
    // `hovered`, and nothing is called on a control that went.
    if (old) {
      old->on_pointer_leave(control);
      if (is_registered(old)) old->invalidate();
    }
    if (control && is_registered(control)) {
      control->on_pointer_enter();
      if (is_registered(control)) control->invalidate();
    }
  }
  // Reads `hovered` and not the argument, since a notification may have changed it. The cursor is
  // set even when the control is the same as before.
  set_cursor(hovered ? hovered->cursor() : nullptr);
}

void Container::pointer_move(Point point) {
  pointer_position = point;
  if (captured) {
    // The captured control gets moves outside its bounds too, and the hover stays as it was
    // meanwhile.
    captured->on_pointer_move(point);
    return;
  }
  Control* hit = control_at(point);
  if (hit && hit->accepts_input()) {
    set_hovered(hit);
    if (is_registered(hit)) hit->on_pointer_move(point);
  } else {
    set_hovered(nullptr);
  }
}

void Container::pointer_leave() {
  if (!captured) set_hovered(nullptr);
}

void Container::press(int kind, Point point, int flag) {
  pointer_position = point;
  // A further button pressed during a capture goes to the same control, with no new hit test and
  // no change of focus.
  if (!captured) {
    Control* hit = control_at(point);
    if (hit && hit->accepts_input()) {
      set_hovered(hit);
      if (is_registered(hit)) {
        // Captured before focusing, so that unregister_control can undo it if a focus notification
        // destroys the control.
        captured = hit;
        if (hit->is_focusable()) set_focused_control(hit);
      }
    } else {
      set_hovered(nullptr);
    }
  }
  // Focusing may have destroyed or released it.
  if (!captured) return;
  pressed[kind] = true;
  if (kind == kPrimary) {
    captured->on_pointer_down(point, flag);
  } else if (kind == kMiddle) {
    captured->on_middle_down(point, flag);
  } else {
    captured->on_context_down(point, flag);
  }
}

void Container::release(int kind, Point point, int flag) {
  pointer_position = point;
  Control* c = captured;
  // A press that hit no control captured nothing, so its release is dropped here.
  if (!c) return;
  pressed[kind] = false;
  // The capture lasts until the last button is up: after primary down, context down, primary up it
  // still holds, and context up ends it. It is cleared before the handler runs, and the control is
  // not touched after that call, so the handler may destroy it.
  if (!pressed[kPrimary] && !pressed[kMiddle] && !pressed[kContext]) captured = nullptr;
  if (kind == kPrimary) {
    c->on_pointer_up(point, flag);
  } else if (kind == kMiddle) {
    c->on_middle_up(point, flag);
  } else {
    c->on_context_up(point, flag);
  }
}

void Container::pointer_down(Point p, int f) {
  press(kPrimary, p, f);
}
void Container::pointer_up(Point p, int f) {
  release(kPrimary, p, f);
}
void Container::context_down(Point p, int f) {
  press(kContext, p, f);
}
void Container::context_up(Point p, int f) {
  release(kContext, p, f);
}
void Container::middle_down(Point p, int f) {
  press(kMiddle, p, f);
}
void Container::middle_up(Point p, int f) {
  release(kMiddle, p, f);
}

// Goes to the captured control or else to the one under the point, and leaves hover, focus and
// `pointer_position` alone.
void Container::pointer_extra(Point point, int value) {
  Control* c = captured;
  if (!c) {
    Control* hit = control_at(point);
    if (hit && hit->accepts_input()) c = hit;
  }
  if (c) c->on_pointer_extra(point, value);
}

bool Container::text_input(const std::u16string& text) {
  return focused ? focused->on_text(text) : false;
}

bool Container::key_up(int key) {
  return focused ? focused->on_key_up(key) : false;
}

bool Container::key_down(int key) {
  // The focused control is asked first, so it can keep Tab and the arrows for itself; only keys it
  // refuses move the focus.
  if (focused && focused->on_key_down(key)) return true;
  if (key == kKeyTab) {
    bool held = window && (window->is_key_down(kKeyControl) || window->is_key_down(kKeyAlt));
    if (held) return false;
    bool backward = window && window->is_key_down(kKeyShift);
    // A move that wraps returns false, so the key counts as not handled even though the focus has
    // moved. The arrows below behave the same way.
    return move_focus(!backward);
  }
  if (key == kKeyDown) return move_focus(true);
  if (key == kKeyUp) return move_focus(false);
  return false;
}

bool Container::move_focus(bool forward) {
  auto candidate = [](Control* c) {
    return c->is_focusable() && c->visible_to_user() && c->accepts_input();
  };
  // The focused control stays in the order even when it can no longer take the focus (hidden,
  // disabled): the focus then goes to the one after it, not back to the first.
  std::vector<Control*> order;
  bool any = false;
  for (Control* c : controls) {
    bool can = candidate(c);
    any = any || can;
    if (can || c == focused) order.push_back(c);
  }
  if (!any) {
    set_focused_control(nullptr);
    return false;
  }
  // Controls with equal tab order keep their z-order sequence, bottom first.
  std::stable_sort(order.begin(), order.end(),
                   [](const Control* a, const Control* b) { return a->tab_order < b->tab_order; });
  const auto count = static_cast<std::ptrdiff_t>(order.size());
  const std::ptrdiff_t at = std::find(order.begin(), order.end(), focused) - order.begin();
  const std::ptrdiff_t step = forward ? 1 : -1;
  Control* next = nullptr;
  bool wrapped = false;
  // `at` equals `count` when nothing is focused; the search then starts at the first or last
  // entry, depending on direction.
  std::ptrdiff_t i = at == count ? (forward ? 0 : count - 1) : at + step;
  for (; i >= 0 && i < count; i += step) {
    if (candidate(order[i])) {
      next = order[i];
      break;
    }
  }
  if (!next) {
    wrapped = at != count;
    // Needs no bounds check, because `any` has shown that a candidate exists. With focus on the
    // last of three, moving forward runs off the end, restarts at the first and returns false. If
    // the only candidate is the focused control itself, the focus stays put.
    for (i = forward ? 0 : count - 1; !next; i += step) {
      if (candidate(order[i])) next = order[i];
    }
  }
  set_focused_control(next);
  return !wrapped;
}

void Container::set_focused_control(Control* control) {
  if (control == focused) return;
  Control* old = focused;
  // While the container is inactive the focus is only recorded, and set_active sends the gained
  // call later.
  if (active && old) old->on_focus_lost();
  focused = control;
  if (active && control) control->on_focus_gained();
}

bool Container::is_focused(const Control* control) {
  return active && control && control == focused;
}

void Container::set_active(bool on) {
  if (on == active) return;
  active = on;
  if (!on) {
    // `focused` is kept, so activating again returns the focus to the same control.
    if (focused) focused->on_focus_lost();
    return;
  }
  if (!focused) {
    // Focus the first candidate without the gained call that set_focused_control makes, which
    // follows below once.
    active = false;
    move_focus(true);
    active = true;
  }
  if (focused) focused->on_focus_gained();
}

void Container::paint(Canvas& canvas, Point dp, Size ds) {
  const std::size_t cover = opaque_cover(dp, ds);
  // An index equal to the number of controls means no cover, and the walk then starts at the
  // bottom.
  paint_controls(canvas, dp, ds, cover < controls.size() ? cover : 0);
}

namespace {
// The comparisons are strict, so rectangles that only share an edge do not overlap: a control from
// 0 to 10 is skipped for a dirty area starting at 10.
bool overlaps(const Control& c, Point dp, Size ds) {
  return c.position.x < dp.x + ds.width && c.position.x + c.size.width > dp.x &&
         c.position.y < dp.y + ds.height && c.position.y + c.size.height > dp.y;
}
}  // namespace

std::size_t Container::opaque_cover(Point dp, Size ds) {
  // A hidden container or an empty dirty rectangle has no cover.
  if (!visible || ds.width <= 0 || ds.height <= 0) return controls.size();
  // Only containing controls count: those above that merely overlap are painted by the walk.
  for (std::size_t i = controls.size(); i-- > 0;) {
    Control* c = controls[i];
    if (c->position.x <= dp.x && c->position.y <= dp.y &&
        c->position.x + c->size.width >= dp.x + ds.width &&
        c->position.y + c->size.height >= dp.y + ds.height && c->visible &&
        c->paints_opaque(dp, ds))
      return i;
  }
  return controls.size();
}

void Container::paint_controls(Canvas& canvas, Point dp, Size ds, std::size_t first) {
  // The container's flag holds for all of its controls (visible_to_user).
  if (!visible) return;
  // By index rather than over a copy: a paint that registers or destroys controls leaves only
  // live ones in the list, and the walk goes on after the one that painted.
  for (std::size_t i = first; i < controls.size();) {
    Control* c = controls[i];
    std::size_t next = i + 1;
    if (c->visible && overlaps(*c, dp, ds)) {
      c->paint(canvas, dp, ds);
      // The list changed under the walk. If the control is gone, its successor has moved into
      // index i; otherwise the walk resumes after its new place: when one beneath it was removed,
      // a control at 3 is found at 2 and the walk goes on at 3.
      if (i >= controls.size() || controls[i] != c) {
        auto at = std::find(controls.begin(), controls.end(), c);
        next = at == controls.end() ? i : static_cast<std::size_t>(at - controls.begin()) + 1;
      }
    }
    i = next;
  }
}

void Container::timer(std::uint64_t id) {
  std::vector<Control*> all = controls;
  for (Control* c : all) {
    // The id is offered to every control in the copy that is still registered; those added by a
    // callback are not in the copy and miss this tick.
    if (is_registered(c)) c->dispatch_timer(id);
  }
}

std::int32_t Container::get_form_integer(const std::u16string& property, std::int32_t fallback) {
  return properties->get_form_integer(form_name, property, fallback);
}
Point Container::get_form_point(const std::u16string& property, Point fallback) {
  return properties->get_form_point(form_name, property, fallback);
}
Picture Container::get_form_picture(const std::u16string& property, const Picture& fallback) {
  return properties->get_form_picture(form_name, property, fallback);
}

}  // namespace zazaviz
