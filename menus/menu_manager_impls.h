// The device's menu bar for a form with a main menu: soft keys, pop-up menus and the Back key on
// a keypad phone; on a touch screen two soft keys (operating system 5 and later) or a command bar
// with one button per menu item.
//
// Every choice ends as on_command (the entry's name) on the entry's control. The bar is built on
// the first update after the form's window exists and rebuilt lazily after invalidate. Main
// thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/shell.h"
#include "skin/menu_manager_impl.h"

namespace zazaviz {

class Control;
struct MenuEntry;

// Device kind for the menu layer, decided once per process.
bool menus_is_smartphone();
bool menus_soft_keys_available();

// Installs the factory that gives every new form window the device's menu manager, and the
// buttons' role choice.
void install_menu_managers();

// Bar resource identifiers, taken by forms of each Pocket mode while they show a bar.
inline constexpr std::uint32_t kCommandBarIdFirst = 117;
inline constexpr std::uint32_t kSoftKeyBarIdFirst = 1117;
inline constexpr int kBarIdsPerPool = 5;
// The first identifier handed to bar buttons and pop-up items; 0 to 99 are never commands.
inline constexpr std::uint64_t kFirstCommandId = 100;
// The records' placeholders.
inline constexpr std::uint64_t kSoftKeyLeftCommand = 40000;
inline constexpr std::uint64_t kSoftKeyRightCommand = 40001;
inline constexpr std::uint32_t kStrip16Bitmap = 115;
inline constexpr std::uint32_t kStrip32Bitmap = 125;

// Refills both pools (start-up, and tests between cases).
void reset_bar_id_pools();
// Identifiers left in a pool.
int bar_ids_left(bool soft_keys);

class MenuManagerImplPocket : public MenuManagerImpl {
 public:
  explicit MenuManagerImplPocket(bool soft_keys);
  // Destroys the bar and returns bar_id to its pool.
  ~MenuManagerImplPocket() override;
  // Identifiers from 100 to the end of the lists deliver the command to its target.
  void on_command(Form& form, std::uint64_t identifier) override;
  void on_init_popup(Form& form, platform::shell::PopupMenu* popup,
                     std::uint64_t identifier) override;
  void on_hotkey(Form& form, std::uint64_t wparam, std::int64_t lparam) override;
  void invalidate() override;
  void update(Form& form) override;
  void set_visible(Form& form, bool visible) override;

  platform::shell::MenuBarParams params;
  std::uint32_t bar_id = 0;
  platform::shell::MenuBarHandle bar = 0;
  std::vector<std::u16string> commands;
  std::vector<Control*> targets;
  std::size_t fixed_count = 0;
  int image_base = -1;
  int image_count = 0;
  bool soft_keys;
  bool dirty = true;

 private:
  void build(Form& form);
  void reset_lists();
  void add_button(const MenuEntry& entry, bool last, bool group);
  void fill_popup(std::vector<platform::shell::MenuItem>& items, const MenuEntry& entry);
  std::uint64_t next_id(const MenuEntry& entry);
  bool built_ = false;
};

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
