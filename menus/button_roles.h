// The roles that turn skin buttons into soft keys, menu items, the window's title or its system
// buttons, and the choice of role by device kind and Action.
//
// Menu-item roles list their button in the form's menu while the button is visible; choosing the
// entry sends the button its own name as a command, which clicks it. Done-button roles show the
// title bar's "done" button for the form, whose command 1 clicks the button.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "controls/control_button.h"
#include "menus/menu_manager.h"
#include "skin/control_subclass.h"

namespace zazaviz {

class Form;

// Installs choose_role as the buttons' role choice.
void install_button_roles();
// The role for a button on this device (null for BUTTON_SYSMENU).
std::unique_ptr<ControlButtonImpl> choose_role(ControlButtonBase& button);

// What the menu-item roles share: the listing while visible and the entry of the button.
class ControlButtonImplMenuItem : public ControlButtonImpl, public MenuManager::Item {
 public:
  ControlButtonImplMenuItem(ControlButtonBase& button, const std::u16string& placement);
  ~ControlButtonImplMenuItem() override;

  void on_text_changed(const std::u16string& text) override;
  void on_shown(bool visible) override;
  void on_enabled_changed(bool enabled) override;
  void on_checked_changed(bool checked) override;

  void describe(MenuEntry& entry) override;
  bool is_group() override;
  std::u16string placement() override;
  // The button's ZOrder plus 1000000: skin buttons follow the code-created items.
  std::int32_t order() override;

  std::u16string placement_;  // the `placement` field

 protected:
  Form& form();

 private:
  bool listed_ = false;
};

// A menu item of its form; not drawn, not focusable.
class ControlButtonImplMenuSmartphone : public ControlButtonImplMenuItem {
 public:
  ControlButtonImplMenuSmartphone(ControlButtonBase& button, const std::u16string& placement);
};

// The same for a check box: the entry carries the checked state.
class ControlCheckBoxImplMenuSmartphone : public ControlButtonImplMenuSmartphone {
 public:
  ControlCheckBoxImplMenuSmartphone(ControlButtonBase& button, const std::u16string& placement);
  void describe(MenuEntry& entry) override;
};

// A menu item that closes the form.
class ControlButtonCloseSmartphone : public ControlButtonImplMenuSmartphone {
 public:
  explicit ControlButtonCloseSmartphone(ControlButtonBase& button);
  void on_action(const ButtonEvent& event) override;
};

// A menu item on the right soft key ("#smartphone_menu#"), also drawn and focusable.
class ControlButtonImplMenu5Pocket : public ControlButtonImplMenuItem {
 public:
  explicit ControlButtonImplMenu5Pocket(ControlButtonBase& button,
                                        const std::u16string& placement = kPlacementMenu);
};

// Shows the title bar's done button for the form while it lives; command 1 clicks the button.
class DoneButtonHook : public ControlSubclass {
 public:
  explicit DoneButtonHook(ControlButtonBase& button);
  ~DoneButtonHook() override;
  std::int64_t handle_message(std::uint32_t message, std::uint64_t wparam, std::int64_t lparam,
                              bool& pass_on) override;

 private:
  ControlButtonBase& button_;
  platform::WindowHandle window_;
};

// A left soft-key item ("#smartphone_ok#") plus the title bar's done button.
class ControlButtonImplMenu5PocketOK : public ControlButtonImplMenu5Pocket, public DoneButtonHook {
 public:
  explicit ControlButtonImplMenu5PocketOK(ControlButtonBase& button);
};

// The title bar's done button stands for the skin button.
class ControlButtonImplOKPocket : public ControlButtonImpl, public DoneButtonHook {
 public:
  explicit ControlButtonImplOKPocket(ControlButtonBase& button);
};

// The button's text is the form window's title; not drawn, not focusable.
class ControlButtonImplCaptionPocket : public ControlButtonImpl {
 public:
  explicit ControlButtonImplCaptionPocket(ControlButtonBase& button);
  void on_text_changed(const std::u16string& text) override;

 protected:
  virtual void set_title(const std::u16string& text);
};

// The same on a phone, which logs the title and refreshes its title area.
class ControlButtonImplCaptionSmartphone : public ControlButtonImplCaptionPocket {
 public:
  explicit ControlButtonImplCaptionSmartphone(ControlButtonBase& button);

 protected:
  void set_title(const std::u16string& text) override;
};

// Drawn and focusable; closes the form when the button fires.
class ControlButtonImplClosePocket : public ControlButtonImpl {
 public:
  explicit ControlButtonImplClosePocket(ControlButtonBase& button);
  void on_action(const ButtonEvent& event) override;
};

}  // namespace zazaviz
