/*
 * Picks the menu manager for the device and turns menu entries into pop-up items for both kinds of
 * bar. The device answers are cached at their first use, and the installed factory consults them
 * each time it makes a manager.
 */
#include "menus/menu_bars.h"

#include <memory>

#include "menus/button_roles.h"
#include "menus/menu_bar_pocket.h"
#include "menus/menu_bar_smartphone.h"
#include "menus/menu_entry.h"
#include "platform/ui/device.h"
#include "skin/device.h"
#include "skin/menu_manager_impl.h"

namespace zazaviz {

namespace shell = platform::shell;

// ---- device kind

bool menus_is_smartphone() {
  static const bool phone = is_smartphone();
  return phone;
}

bool menus_soft_keys_available() {
  // A phone has soft keys whatever its system version; a touch screen needs major version 5 or
  // higher, so 4 gives a command bar.
  static const bool soft = menus_is_smartphone() || platform::os_major_version() > 4;
  return soft;
}

void install_menu_managers() {
  install_button_roles();
  set_menu_manager_factory([]() -> std::unique_ptr<MenuManagerImpl> {
    if (menus_is_smartphone()) return std::make_unique<MenuManagerImplSmartphone>();
    return std::make_unique<MenuManagerImplPocket>(menus_soft_keys_available());
  });
}

// ---- pop-up items

void fill_items(std::vector<shell::MenuItem>& items, const MenuEntry& entry,
                const std::function<std::uint64_t(const MenuEntry&)>& id_for) {
  const std::size_t n = entry.children.size();
  for (std::size_t i = 0; i < n; ++i) {
    const MenuEntry& c = entry.children[i];
    shell::MenuItem m;
    m.text = c.shortcut.empty() ? c.text : c.text + u"\t" + c.shortcut;
    m.checked = c.checked;
    m.enabled = c.enabled;
    // A sub-menu gets no command of its own. id_for runs for leaves only, in display order, and
    // both bars number their choices by that.
    if (!c.children.empty()) {
      fill_items(m.children, c, id_for);
    } else {
      m.command = id_for(c);
    }
    // The last child's separator is dropped, as nothing follows it: of three children, only the
    // first two can have one.
    m.separator_after = c.separator_after && i + 1 != n;
    items.push_back(std::move(m));
  }
}

}  // namespace zazaviz
