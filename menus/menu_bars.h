// The device's menu bar for a form with a main menu: soft keys, pop-up menus and the Back key on
// a keypad phone; on a touch screen two soft keys (operating system 5 and later) or a command bar
// with one button per menu item.
//
// Every choice ends as on_command (the entry's name) on the entry's control. The bar is built on
// the first update after the form's window exists and rebuilt lazily after invalidate. Main
// thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/ui/shell.h"

namespace zazaviz {

struct MenuEntry;

// Device kind for the menu layer, decided once per process.
bool menus_is_smartphone();
bool menus_soft_keys_available();

// Installs the factory that gives every new form window the device's menu manager, and the
// buttons' role choice.
void install_menu_managers();

// Between the two bars' files: the pop-up items for the children of `entry`; `id_for` gives each
// leaf its command.
void fill_items(std::vector<platform::shell::MenuItem>& items, const MenuEntry& entry,
                const std::function<std::uint64_t(const MenuEntry&)>& id_for);

}  // namespace zazaviz
