// The keypad phone's menu bar: two soft keys, their pop-up menus and the Back key.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/shell.h"
#include "skin/menu_manager_impl.h"

namespace zazaviz {

class Control;
struct MenuEntry;

class MenuManagerImplSmartphone : public MenuManagerImpl {
 public:
  MenuManagerImplSmartphone();
  ~MenuManagerImplSmartphone() override;
  // Only the two soft keys: a command, or the pop-up of the key's menu.
  void on_command(Form& form, std::uint64_t identifier) override;
  void on_init_popup(Form& form, platform::shell::PopupMenu* popup,
                     std::uint64_t identifier) override;
  // The Back key: an edit field deletes a character; otherwise Escape and Backspace go to the
  // form, and an unused Back on a top-level form goes back to the previous screen.
  void on_hotkey(Form& form, std::uint64_t wparam, std::int64_t lparam) override;
  void invalidate() override;
  void update(Form& form) override;
  void set_visible(Form& form, bool visible) override;

  platform::shell::MenuBarParams params;
  platform::shell::MenuBarHandle bar = 0;
  bool dirty = true;
  bool go_back_pending = false;

 private:
  void build(Form& form);
  bool built_ = false;
};

}  // namespace zazaviz
