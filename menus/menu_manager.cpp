#include "menus/menu_manager.h"

#include <algorithm>

#include "platform/ui/window.h"
#include "skin/control.h"
#include "skin/form.h"
#include "skin/properties.h"

namespace zazaviz {

namespace {

bool is_keyword(const std::u16string& placement) {
  return placement == kPlacementOk || placement == kPlacementMenu || placement == kPlacementTab;
}

// Steps shared by both keys once the items are in: none is an empty key, one is that command,
// more are a menu titled by the key's translation unless a group gave a title.
void finish_soft_key(MenuEntry& entry, Form& form, const std::u16string& key,
                     const std::u16string& fallback) {
  if (entry.children.empty()) return;
  if (entry.children.size() == 1) {
    MenuEntry only = entry.children[0];
    entry = only;
    return;
  }
  if (entry.text.empty()) entry.text = form.properties->translate(key, fallback);
}

}  // namespace

void adopt_entries(VBCollection<MenuEntry>& entries, Control* item) {
  for (MenuEntry& e : entries) {
    if (!e.item) e.item = item;
    adopt_entries(e.children, item);
  }
}

MenuManager::MenuManager(Form& form) : form_(&form) {}

MenuManager& MenuManager::of(Form& form) {
  if (!form.menu_state) form.menu_state = std::make_unique<MenuManager>(form);
  return static_cast<MenuManager&>(*form.menu_state);
}

void MenuManager::add(Item* item) {
  if (std::find(items_.begin(), items_.end(), item) == items_.end()) {
    items_.push_back(item);
    std::stable_sort(items_.begin(), items_.end(),
                     [](Item* a, Item* b) { return a->order() < b->order(); });
  }
  changed();
}

void MenuManager::remove(Item* item) {
  items_.erase(std::remove(items_.begin(), items_.end(), item), items_.end());
  changed();
}

void MenuManager::changed() {
  if (filling_ > 0) return;
  if (!form_->menu_main) return;
  if (!form_->impl()) return;
  form_->menu_manager().invalidate();
  form_->menu_main->invalidate();
  // The bar rebuilds after the form's next message; make sure there is one, also when the
  // change came from outside the form's own messages.
  if (!update_posted) {
    update_posted = platform::post_message(form_->window_handle(), kMessageMenuChanged, 0, 0);
  }
}

void MenuManager::fill(Control& group, MenuEntry& entry) {
  ++filling_;
  group.on_fill_menu(entry);
  --filling_;
}

void add_item_entry(MenuManager& menu, MenuEntry& entry, MenuManager::Item& item, bool flatten) {
  MenuEntry d;
  item.describe(d);
  if (!item.is_group()) {
    entry.children.add(d);
    return;
  }
  if (d.item) menu.fill(*d.item, d);
  if (flatten) {
    for (const MenuEntry& child : d.children) entry.children.add(child);
    if (entry.text.empty()) entry.text = d.text;
  } else {
    entry.children.add(d);
  }
  adopt_entries(entry.children, d.item);
}

void MenuManager::left_soft_key(MenuEntry& entry) {
  // The items are copied first: on_fill_menu may show or hide items.
  const std::vector<Item*> list = items_;
  for (Item* i : list) {
    if (i->placement() == kPlacementOk) add_item_entry(*this, entry, *i, true);
  }
  finish_soft_key(entry, *form_, u"menuSoftButtonOk", u"Action");
}

void MenuManager::right_soft_key(MenuEntry& entry) {
  const std::vector<Item*> list = items_;
  for (Item* i : list) {
    if (!is_keyword(i->placement())) add_item_entry(*this, entry, *i, false);
  }
  for (Item* i : list) {
    if (i->placement() == kPlacementMenu) add_item_entry(*this, entry, *i, true);
  }
  for (Item* i : list) {
    if (i->placement() != kPlacementTab) continue;
    if (!entry.children.empty()) entry.children.last().separator_after = true;
    add_item_entry(*this, entry, *i, true);
    if (!entry.children.empty()) entry.children.last().separator_after = true;
  }
  finish_soft_key(entry, *form_, u"menuSoftButtonMenu", u"Menu");
}

}  // namespace zazaviz
