// The Pocket device's menu bar: two soft keys (operating system 5 and later) or a command bar
// with one button per menu item, each bar taking an identifier from its pool while it shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/shell.h"
#include "skin/menu_manager_impl.h"

namespace zazaviz {

class Control;
struct MenuEntry;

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
  std::uint64_t next_id(const MenuEntry& entry);
  bool built_ = false;
};

}  // namespace zazaviz
