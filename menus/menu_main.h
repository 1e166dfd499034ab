// The menu controls the application creates in code: menu items, sub-menus whose children their
// owner fills on demand, and the invisible control that gives its form a main menu (a device
// menu bar).
#pragma once

#include <cstdint>
#include <string>

#include "menus/menu_manager.h"
#include "skin/control.h"

namespace zazaviz {

class Form;

// One item of its form's menu (a code control). Listed while visible; its on_command goes to its
// owner like any control's.
class MenuMainButton : public Control, public MenuManager::Item {
 public:
  // `caption`, when not empty, is replaced by the translation of `name` (the caption being the
  // default, at every reload too); `order` becomes the control's ZOrder.
  MenuMainButton(Form& form, const std::u16string& name, const std::u16string& caption,
                 std::int32_t order, const std::u16string& placement = {});
  ~MenuMainButton() override;

  void describe(MenuEntry& entry) override;
  bool is_group() override;
  // The placement given, or else the control name.
  std::u16string placement() override;
  std::int32_t order() override;

  void on_shown(bool visible_to_user) override;
  void on_enabled_changed(bool accepts_input) override;
  void paint(Canvas& canvas, Point dirty_position, Size dirty_size) override;
  bool contains_point(Point point) override;
  bool is_focusable() override;
  void reload_properties() override;

  // Each reports changed when the value changes. A caption set here is also the default the
  // next reload translates from.
  void set_caption(const std::u16string& caption);
  void set_separator_after(bool value);
  void set_checked(bool value);
  void set_image(std::int32_t value);

  std::u16string caption;
  bool separator_after = false;
  bool checked = false;
  std::int32_t image = -1;
  std::u16string placement_;  // the `placement` field

 protected:
  MenuManager& manager();

 private:
  void translate_caption();
  // The untranslated caption: a language without the key gives this, not the last translation.
  std::u16string default_caption_;
  bool listed_ = false;
};

// A sub-menu: its owner fills the children when on_fill_menu reaches it.
class MenuMainSubMenu : public MenuMainButton {
 public:
  using MenuMainButton::MenuMainButton;
  bool is_group() override;
};

// Marks its form as one with a main menu; draws nothing, is never hit and never takes focus. A
// second one on a form is fatal. Usually a skin control ("MenuMain" listed in the skin form).
class ControlMenuMain : public Control {
 public:
  ControlMenuMain(Form& form, const std::u16string& name, int mode = kModeSkin);
  ~ControlMenuMain() override;

  void paint(Canvas& canvas, Point dirty_position, Size dirty_size) override;
  bool contains_point(Point point) override;
  bool is_focusable() override;

 private:
  Form* form_;
};

}  // namespace zazaviz
