/*
 * Keeps menu items created in code in step with their form's MenuManager. An item is listed there
 * only while visible, with listed_ pairing each add with one remove; changes to what describe
 * reports call changed instead. The controls draw nothing and refuse hits and focus, so they exist
 * for the user only through the device's bar. ControlMenuMain registers itself with the form for
 * as long as it lives.
 */
#include "menus/menu_main.h"

#include "skin/form.h"

namespace zazaviz {

// ---- MenuMainButton

MenuMainButton::MenuMainButton(Form& form, const std::u16string& control_name,
                               const std::u16string& text, std::int32_t item_order,
                               const std::u16string& item_placement)
    : Control(form, control_name, kModeCode),
      caption(text),
      placement_(item_placement),
      default_caption_(text) {
  // Comes before the listing below, because order() reports zorder and the manager should find the
  // final value.
  set_zorder(item_order);
  translate_caption();
  if (visible_to_user()) {
    listed_ = true;
    manager().add(this);
  }
}

MenuMainButton::~MenuMainButton() {
  // The manager holds a plain pointer to this item, so a listed item must leave before it dies.
  // The form's window must still exist here, as manager() dereferences it.
  if (listed_) manager().remove(this);
}

MenuManager& MenuMainButton::manager() {
  return MenuManager::of(*container->window);
}

void MenuMainButton::translate_caption() {
  // Translates from the default, not from the current caption, so repeated reloads do not build on
  // an earlier translation. An empty default leaves the caption alone.
  if (!default_caption_.empty()) caption = container->properties->translate(name, default_caption_);
}

void MenuMainButton::describe(MenuEntry& entry) {
  entry.name = name;
  entry.text = caption;
  entry.enabled = accepts_input();
  entry.separator_after = separator_after;
  entry.checked = checked;
  entry.image = image;
  entry.item = this;
}

bool MenuMainButton::is_group() {
  return false;
}

std::u16string MenuMainButton::placement() {
  return placement_.empty() ? name : placement_;
}

std::int32_t MenuMainButton::order() {
  return zorder;
}

// Repeated notifications are harmless: a second call with true finds listed_ set and adds nothing.
void MenuMainButton::on_shown(bool visible_to_user) {
  if (visible_to_user && !listed_) {
    listed_ = true;
    manager().add(this);
  } else if (!visible_to_user && listed_) {
    listed_ = false;
    manager().remove(this);
  }
}

void MenuMainButton::on_enabled_changed(bool) {
  manager().changed();
}

// An item of the device's menu, never part of the form's face.
void MenuMainButton::paint(Canvas&, Point, Size) {}
bool MenuMainButton::contains_point(Point) {
  return false;
}
bool MenuMainButton::is_focusable() {
  return false;
}

void MenuMainButton::reload_properties() {
  Control::reload_properties();
  const std::u16string before = caption;
  translate_caption();
  // A reload that yields the same text causes no menu change.
  if (caption != before) manager().changed();
}

void MenuMainButton::set_caption(const std::u16string& value) {
  // Stored even when the shown text stays the same. If "Play" is shown as "Jouer", setting "Jouer"
  // changes nothing visible but replaces the default.
  default_caption_ = value;
  if (value == caption) return;
  caption = value;
  manager().changed();
}

void MenuMainButton::set_separator_after(bool value) {
  if (value == separator_after) return;
  separator_after = value;
  manager().changed();
}

void MenuMainButton::set_checked(bool value) {
  if (value == checked) return;
  checked = value;
  manager().changed();
}

void MenuMainButton::set_image(std::int32_t value) {
  if (value == image) return;
  image = value;
  manager().changed();
}

// Makes the command bar show a drop-down button and ask for the children when it opens.
bool MenuMainSubMenu::is_group() {
  return true;
}

// ---- ControlMenuMain

ControlMenuMain::ControlMenuMain(Form& form, const std::u16string& control_name, int control_mode)
    : Control(form, control_name, control_mode), form_(&form) {
  form.register_menu_main(this);
  MenuManager::of(form).changed();
}

// Uses the stored form pointer, so the form must outlive this control.
ControlMenuMain::~ControlMenuMain() {
  form_->unregister_menu_main(this);
}

void ControlMenuMain::paint(Canvas&, Point, Size) {}
bool ControlMenuMain::contains_point(Point) {
  return false;
}
bool ControlMenuMain::is_focusable() {
  return false;
}

}  // namespace zazaviz
