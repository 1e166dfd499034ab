/*
 * Hosts a second container inside one control and relays events to it. Panel and children share
 * one coordinate system: points, position and size are handed on untranslated. The handlers use
 * `children` unchecked, so the constructor has to build it before events arrive. The template's
 * name is settled first, then the container, and the background last, because it is also looked up
 * in the template; reload_properties keeps that order.
 */
#include "controls/control_panel.h"

#include <algorithm>

#include "foundation/os/log.h"
#include "skin/form.h"

namespace zazaviz {

namespace {

// The panel's template, or nothing when it names a form the panel already sits in (directly or
// through other panels): such a circle would build panels without end.
std::u16string template_for(Control& panel, Container& container) {
  if (panel.mode == kModeCode) return u"";
  const std::u16string name = panel.get_string(u"FormTemplate", u"");
  // Climbs from a container to the control it listens to, then to that control's container, until
  // a listener is no control. If form A holds a panel with template B, and B a panel with template
  // A, the inner panel meets B, then A, and gets no template.
  for (Container* c = &container; c && !name.empty();) {
    if (c->form_name == name) {
      os::get_log() << u"Error: panel {" << panel.name << u"} names its own form {" << name
                    << u"} as template, directly or through other panels: no children\n";
      return u"";
    }
    auto* owner = dynamic_cast<Control*>(c->listener);
    c = owner ? owner->container : nullptr;
  }
  return name;
}

}  // namespace

ControlPanel::ControlPanel(Container& c, const std::u16string& control_name, int control_mode,
                           Properties* props)
    : Control(c, control_name, control_mode) {
  const std::u16string form_template = template_for(*this, c);
  children = std::make_unique<Container>(c.window, props ? *props : *c.properties, form_template,
                                         kModeSkin, this);
  read_background();
  // The children's container has its rectangle before the listed controls are created in it.
  children->set_geometry(position, size);
  children->create_listed_controls();
}

// The children go while the panel is still whole: their container has it as listener, and
// `background`, declared after them, would otherwise be destroyed first.
ControlPanel::~ControlPanel() {
  children.reset();
}

void ControlPanel::read_background() {
  if (mode == kModeCode) return;
  background = get_picture(u"Background", Picture());
  if (!children->form_name.empty())
    background = children->get_form_picture(u"Background", background);
}

void ControlPanel::reload_properties() {
  Control::reload_properties();
  // Checked anew from the outer container, since a new skin may name other templates, and stored
  // before the children reload so that they follow the new name.
  children->form_name = template_for(*this, *container);
  children->reload();
  children->set_geometry(position, size);
  read_background();
}

int ControlPanel::on_focus_request() {
  container->set_focused_control(this);
  return container->on_focus_request();
}

bool ControlPanel::on_window_activated() {
  return children->focused && children->focused->on_window_activated();
}

void ControlPanel::on_focus_gained() {
  children->set_active(true);
  Control::on_focus_gained();
}

void ControlPanel::on_focus_lost() {
  children->set_active(false);
  Control::on_focus_lost();
}

void ControlPanel::on_shown(bool visible_to_user) {
  children->set_visible(visible_to_user);
}

void ControlPanel::on_enabled_changed(bool accepts) {
  children->set_enabled(accepts);
}

bool ControlPanel::wants_hold_gesture(Point point) {
  Control* child = children->control_at(point);
  return child && child->wants_hold_gesture(point);
}

void ControlPanel::paint(Canvas& canvas, Point dirty_position, Size dirty_size) {
  background.draw(canvas, position, size);
  children->paint(canvas, dirty_position, dirty_size);
  Control::paint(canvas, dirty_position, dirty_size);
}

// A child counts as a hit even over a transparent stretch of the background; elsewhere transparent
// pixels make the point miss the panel.
bool ControlPanel::contains_point(Point point) {
  if (children->control_at(point)) return true;
  return Control::contains_point(point) && !background.is_transparent_at(point, position, size);
}

void ControlPanel::on_pointer_move(Point point) {
  children->pointer_move(point);
}
void ControlPanel::on_pointer_leave(Control*) {
  children->pointer_leave();
}
void ControlPanel::on_pointer_down(Point point, int double_tap) {
  children->pointer_down(point, double_tap);
}
void ControlPanel::on_pointer_up(Point point, int double_tap) {
  children->pointer_up(point, double_tap);
}
void ControlPanel::on_context_down(Point point, int flag) {
  children->context_down(point, flag);
}
void ControlPanel::on_context_up(Point point, int flag) {
  children->context_up(point, flag);
}
void ControlPanel::on_middle_down(Point point, int flag) {
  children->middle_down(point, flag);
}
void ControlPanel::on_middle_up(Point point, int flag) {
  children->middle_up(point, flag);
}
void ControlPanel::on_pointer_extra(Point point, int value) {
  children->pointer_extra(point, value);
}
bool ControlPanel::on_text(const std::u16string& text) {
  return children->text_input(text);
}
bool ControlPanel::on_key_down(int key_code) {
  return children->key_down(key_code);
}
bool ControlPanel::on_key_up(int key_code) {
  return children->key_up(key_code);
}

void ControlPanel::dispatch_timer(std::uint64_t id) {
  Control::dispatch_timer(id);
  children->timer(id);
}

void ControlPanel::set_rect(Point new_position, Size new_size) {
  Control::set_rect(new_position, new_size);
  // `children` stays null until its container is fully constructed; a call before that sets the
  // panel's rectangle alone, and the constructor hands it on later.
  if (children) children->set_geometry(new_position, new_size);
}

Size ControlPanel::design_size() {
  return Size{std::max(skin_size.width, children->design_size.width),
              std::max(skin_size.height, children->design_size.height)};
}

Container* ControlPanel::inner_container() {
  return children.get();
}

}  // namespace zazaviz
