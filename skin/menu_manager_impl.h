// What a form tells the menu layer about its window: the bridge between a form's menu items and
// the device's menu bar. The menu layer installs its implementations through
// set_menu_manager_factory at start-up; until it does, every form gets one that does nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/ui/shell.h"

namespace zazaviz {

class Form;

class MenuManagerImpl {
 public:
  virtual ~MenuManagerImpl() = default;
  // A menu or bar command arrived (the command message's identifier).
  virtual void on_command(Form& form, std::uint64_t identifier) = 0;
  // A bar button's pop-up is about to open; fill `popup`.
  virtual void on_init_popup(Form& form, platform::shell::PopupMenu* popup,
                             std::uint64_t identifier) = 0;
  // A hot key the bar overrides (the Back key) was pressed or released.
  virtual void on_hotkey(Form& form, std::uint64_t wparam, std::int64_t lparam) = 0;
  // The menu changed: the next update rebuilds.
  virtual void invalidate() = 0;
  // Rebuilds the bar when invalid.
  virtual void update(Form& form) = 0;
  virtual void set_visible(Form& form, bool visible) = 0;
};

// Does nothing; what forms get while no menu layer is installed.
class MenuManagerImplNone : public MenuManagerImpl {
 public:
  void on_command(Form&, std::uint64_t) override {}
  void on_init_popup(Form&, platform::shell::PopupMenu*, std::uint64_t) override {}
  void on_hotkey(Form&, std::uint64_t, std::int64_t) override {}
  void invalidate() override {}
  void update(Form&) override {}
  void set_visible(Form&, bool) override {}
};

// Makes the menu manager of each new form window, once per window, before the window exists; the
// factory picks the device's variant. Null (or a factory answering null): MenuManagerImplNone.
using MenuManagerFactory = std::function<std::unique_ptr<MenuManagerImpl>()>;
void set_menu_manager_factory(MenuManagerFactory factory);
std::unique_ptr<MenuManagerImpl> create_menu_manager();

// The per-form menu state the menu layer keeps in each form (its item list); owned by the form.
class FormMenuState {
 public:
  virtual ~FormMenuState() = default;
};

}  // namespace zazaviz
