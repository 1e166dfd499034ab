// A form's menu: the items its controls list, kept in order, and the rules that assemble the two
// soft keys from them.
//
// Placements: "#smartphone_ok#" puts an item on the left soft key; "#smartphone_menu#" merges a
// group's children into the right soft key's menu; "#smartphone_tab#" merges them between
// separators; any other text puts the item itself into the right soft key's menu. The soft keys
// are assembled anew whenever they are needed, so groups filled through on_fill_menu always show
// the current state. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "menus/menu_entry.h"
#include "skin/menu_manager_impl.h"

namespace zazaviz {

class Form;

inline constexpr char16_t kPlacementOk[] = u"#smartphone_ok#";
inline constexpr char16_t kPlacementMenu[] = u"#smartphone_menu#";
inline constexpr char16_t kPlacementTab[] = u"#smartphone_tab#";

// Posted to a form's window when its menu changed, so the bar's lazy update follows soon.
inline constexpr std::uint32_t kMessageMenuChanged = 1060;

class MenuManager : public FormMenuState {
 public:
  // Anything a form lists in its menu.
  class Item {
   public:
    virtual ~Item() = default;
    virtual void describe(MenuEntry& entry) = 0;
    // A sub-menu whose children its control supplies on demand (on_fill_menu).
    virtual bool is_group() = 0;
    virtual std::u16string placement() = 0;
    virtual std::int32_t order() = 0;
  };

  explicit MenuManager(Form& form);
  // The form's manager, created on first use (kept in Form::menu_state).
  static MenuManager& of(Form& form);

  // Appends, sorts by order, reports changed. An item already listed is not added twice.
  void add(Item* item);
  // Removes (when listed), reports changed.
  void remove(Item* item);
  // When the form has a main menu: its bar rebuilds lazily and the main-menu control redraws.
  void changed();

  // The current contents of each soft key.
  void left_soft_key(MenuEntry& entry);
  void right_soft_key(MenuEntry& entry);

  const std::vector<Item*>& items() const { return items_; }
  // Set while a kMessageMenuChanged is on its way; the bar's update clears it.
  bool update_posted = false;
  // Calls the group control's on_fill_menu. What the owner changes in the menu meanwhile is in
  // the entries being built, so it schedules no rebuild (a rebuild would fill again, for ever).
  void fill(Control& group, MenuEntry& entry);
  Form& form() const { return *form_; }

 private:
  Form* form_;
  std::vector<Item*> items_;  // not owned, ascending order
  int filling_ = 0;
};

// Adds the entry of `item` to `entry`: a plain item as one child; a group is filled through its
// control's on_fill_menu first, then either merged (flatten) or added as one sub-menu.
void add_item_entry(MenuManager& menu, MenuEntry& entry, MenuManager::Item& item, bool flatten);
// Gives every entry under `entries` that has no control `item`.
void adopt_entries(VBCollection<MenuEntry>& entries, Control* item);

}  // namespace zazaviz
