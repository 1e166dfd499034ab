/*
 * Runs the menu bar of a touch-screen form, either as two soft keys or as one button per menu
 * item. update builds the bar once the form has a window, then empties and refills it when dirty
 * is set, handing out identifiers that index the parallel lists commands and targets. on_command
 * looks an identifier up there, while on_init_popup appends the identifiers of an opening pop-up
 * behind those of the bar's own buttons. Instances of the same mode share a pool of bar resource
 * identifiers, so each must give its identifier back when it dies.
 */
#include "menus/menu_bar_pocket.h"

#include <algorithm>
#include <cwctype>
#include <functional>

#include "foundation/os/application.h"
#include "foundation/os/log.h"
#include "menus/button_roles.h"
#include "menus/menu_bars.h"
#include "menus/menu_entry.h"
#include "menus/menu_manager.h"
#include "platform/ui/device.h"
#include "platform/ui/messages.h"
#include "platform/ui/resources.h"
#include "platform/ui/window.h"
#include "skin/control.h"
#include "skin/device.h"
#include "skin/form.h"
#include "skin/keys.h"

namespace zazaviz {

namespace shell = platform::shell;

// ---- bar identifier pools

namespace {

// filled is set before the refill because reset_bar_id_pools calls back into pool; the other order
// would recurse without end.
std::vector<std::uint32_t>& pool(bool soft_keys) {
  static std::vector<std::uint32_t> pools[2];
  static bool filled = false;
  if (!filled) {
    filled = true;
    reset_bar_id_pools();
  }
  return pools[soft_keys ? 1 : 0];
}

const void* program_instance() {
  os::Application* app = os::current_application();
  return app ? app->instance() : nullptr;
}

// Removes each ampersand, so "&Play" reads "Play" on a bar button. Pop-up items take their text
// from fill_items, which keeps the ampersands.
std::u16string without_ampersands(std::u16string text) {
  text.erase(std::remove(text.begin(), text.end(), u'&'), text.end());
  return text;
}

// The bar's buttons: the items of the left soft key's place first (Play and Stop, one of which
// shows at a time, so the toggling command keeps its place), then the others, each in order.
std::vector<MenuManager::Item*> bar_items(MenuManager& menu) {
  std::vector<MenuManager::Item*> items = menu.items();
  std::stable_partition(items.begin(), items.end(),
                        [](MenuManager::Item* i) { return i->placement() == kPlacementOk; });
  return items;
}

}  // namespace

// Starts both pools afresh: 117 to 121 for command bars, 1117 to 1121 for soft keys. An identifier
// still held by a living bar would be listed a second time, so call this only while no bar exists.
void reset_bar_id_pools() {
  auto& command_bar = pool(false);
  auto& soft = pool(true);
  command_bar.clear();
  soft.clear();
  for (int i = 0; i < kBarIdsPerPool; ++i) {
    command_bar.push_back(kCommandBarIdFirst + static_cast<std::uint32_t>(i));
    soft.push_back(kSoftKeyBarIdFirst + static_cast<std::uint32_t>(i));
  }
}

int bar_ids_left(bool soft_keys) {
  return static_cast<int>(pool(soft_keys).size());
}

// ---- MenuManagerImplPocket

MenuManagerImplPocket::MenuManagerImplPocket(bool soft) : soft_keys(soft) {
  reset_lists();
}

// The bar goes before its identifier returns to the pool. The two tests are separate because
// bar_id stays taken even when creating the bar failed.
MenuManagerImplPocket::~MenuManagerImplPocket() {
  if (bar) shell::destroy_menu_bar(bar);
  if (bar_id) {
    pool(soft_keys).push_back(bar_id);
    os::get_log() << u"~MenuManagerImplPocket() returning id" << static_cast<unsigned>(bar_id)
                  << u"\n";
  }
}

// The 100 unused entries in front let an identifier serve directly as an index: the first next_id
// after this returns 100.
void MenuManagerImplPocket::reset_lists() {
  commands.assign(kFirstCommandId, std::u16string());
  targets.assign(kFirstCommandId, nullptr);
}

std::uint64_t MenuManagerImplPocket::next_id(const MenuEntry& entry) {
  const std::uint64_t id = commands.size();
  commands.push_back(entry.name);
  targets.push_back(entry.item);
  return id;
}

void MenuManagerImplPocket::build(Form& form) {
  // Set before the attempt, so later updates do not retry a failed creation; bar then stays 0 and
  // update returns early.
  built_ = true;
  auto& ids = pool(soft_keys);
  // Five living bars of one mode empty the pool. fatal_error ends the program, so back() is not
  // reached on an empty vector.
  if (ids.empty()) {
    os::fatal_error(u"ControlMenuMainImpl", u"Add more tolbar ids to the resource file! :)");
  }
  bar_id = ids.back();
  ids.pop_back();
  os::get_log() << u"MenuManagerImplPocket::build() creating " << static_cast<unsigned>(bar_id)
                << u"\n";
  params = shell::MenuBarParams{};
  params.owner = form.window_handle();
  params.resource_id = bar_id;
  params.instance = program_instance();
  if (!shell::create_menu_bar(params)) {
    os::get_log() << u"ERROR: SHCreateMenuBar failed\n";
    return;
  }
  bar = params.bar;
  // Soft keys load no images: image_base keeps its -1, which makes add_button ignore entry.image.
  if (soft_keys) {
    os::get_log() << u"MenuManagerImplPocket::build() creating softbuttons\n";
    shell::set_menu_bar_text(bar, kSoftKeyLeftCommand, u"");
    shell::set_menu_bar_text(bar, kSoftKeyRightCommand, u"");
    return;
  }
  os::get_log() << u"MenuManagerImplPocket::build() loading bitmaps\n";
  const platform::Bitmap* strip = nullptr;
  int image_size = 16;
  // The 32-pixel strip is tried only at 192 dots per inch, with the 16-pixel one as fallback.
  // image_size must match the strip chosen, since it divides the width below.
  if (platform::screen_dots_per_inch() == 192) {
    strip = platform::find_bitmap_resource(params.instance, kStrip32Bitmap);
    image_size = 32;
  }
  if (!strip || strip->empty()) {
    strip = platform::find_bitmap_resource(params.instance, kStrip16Bitmap);
    image_size = 16;
  }
  if (!strip || strip->empty()) {
    os::get_log() << u"ERROR: LoadBitmap failed\n";
    return;
  }
  if (strip->width() <= 0 || strip->height() <= 0) {
    os::get_log() << u"ERROR: Toolbar image failed to load\n";
    return;
  }
  // A strip 160 pixels wide with 16-pixel images gives 10, so entry.image may then run from 0 to
  // 9.
  image_count = strip->width() / image_size;
  image_base = shell::add_menu_bar_images(bar, *strip, image_size);
  if (image_base < 0) image_count = 0;
}

void MenuManagerImplPocket::add_button(const MenuEntry& entry, bool last, bool group) {
  shell::MenuBarButton b;
  b.command = next_id(entry);
  if (entry.image >= 0 && image_base >= 0 && image_count > 0) {
    if (entry.image < image_count) {
      b.image = image_base + entry.image;
      os::get_log() << u"Using bitmap with wince_bug_resource_id=" << b.image << u"\n";
    } else {
      os::get_log() << u"ERROR: invalid toolbar image requested. wince_bug_resource_id="
                    << static_cast<int>(entry.image) << u"\n";
    }
  }
  b.enabled = entry.enabled;
  b.text = without_ampersands(entry.text);
  // A group gets its children only when its pop-up opens, so an empty children list does not prove
  // that the button is a plain command.
  b.dropdown = group || !entry.children.empty();
  os::get_log() << u"wince_bug_resource_id=" << b.image << u" text=" << b.text << u" id="
                << entry.name << u"\n";
  shell::add_menu_bar_button(bar, b);
  if (entry.separator_after && !last) {
    shell::MenuBarButton sep;
    sep.separator = true;
    shell::add_menu_bar_button(bar, sep);
  }
}

void MenuManagerImplPocket::update(Form& form) {
  MenuManager::of(form).update_posted = false;
  if (!dirty) return;
  dirty = false;
  if (!built_ && form.window_handle()) build(form);
  if (!bar) return;
  while (shell::menu_bar_button_count(bar) > 0) shell::remove_menu_bar_button(bar, 0);
  // Follows the removal of the old buttons, whose identifiers die with the lists; numbering
  // restarts at 100.
  reset_lists();
  MenuManager& menu = MenuManager::of(form);
  if (soft_keys) {
    MenuEntry left, right;
    menu.left_soft_key(left);
    menu.right_soft_key(right);
    add_button(left, false, false);
    add_button(right, true, false);
  } else {
    const std::vector<MenuManager::Item*> items = bar_items(menu);
    for (std::size_t i = 0; i < items.size(); ++i) {
      MenuEntry d;
      items[i]->describe(d);
      add_button(d, i + 1 == items.size(), items[i]->is_group());
    }
  }
  // Marks where the bar's own identifiers end. Two soft keys take 100 and 101, so this is 102 and
  // pop-up items start there.
  fixed_count = commands.size();
}

void MenuManagerImplPocket::on_command(Form&, std::uint64_t identifier) {
  if (identifier < kFirstCommandId || identifier >= commands.size()) return;
  Control* target = targets[identifier];
  // Copied out of the list, because the handler may cause an update that reassigns commands while
  // the text is still in use.
  const std::u16string command = commands[identifier];
  if (target) target->on_command(command);
}

void MenuManagerImplPocket::on_init_popup(Form& form, shell::PopupMenu* popup,
                                          std::uint64_t identifier) {
  if (identifier < kFirstCommandId || identifier >= fixed_count || !popup) return;
  // Drops the identifiers of the previously opened pop-up, so the lists do not grow with each
  // opening and numbering resumes at fixed_count.
  commands.resize(fixed_count);
  targets.resize(fixed_count);
  popup->items.clear();
  MenuManager& menu = MenuManager::of(form);
  MenuEntry entry;
  if (soft_keys) {
    if (identifier == kFirstCommandId) {
      menu.left_soft_key(entry);
    } else {
      menu.right_soft_key(entry);
    }
  } else {
    // Bar buttons took the identifiers from 100 in the order of the items (separators take none).
    const std::vector<MenuManager::Item*> items = bar_items(menu);
    // Identifier 102 means position 2, which holds only because update took its items from
    // bar_items too. The list may have shrunk since then, hence the range check.
    const std::size_t pos = identifier - kFirstCommandId;
    if (pos >= items.size()) return;
    items[pos]->describe(entry);
    for (MenuManager::Item* i : items) {
      MenuEntry d;
      i->describe(d);
      if (d.name == entry.name && i->is_group() && d.item) menu.fill(*d.item, entry);
    }
    adopt_entries(entry.children, entry.item);
  }
  fill_items(popup->items, entry, [this](const MenuEntry& e) { return next_id(e); });
}

void MenuManagerImplPocket::on_hotkey(Form&, std::uint64_t, std::int64_t) {}

void MenuManagerImplPocket::invalidate() {
  dirty = true;
}

void MenuManagerImplPocket::set_visible(Form&, bool visible) {
  // Showing marks the bar for a refill at the next update; hiding leaves its contents alone.
  if (visible) dirty = true;
  os::get_log() << u"MenuManagerImplPocket::set_visible=" << (visible ? u"true" : u"false")
                << u"\n";
  if (bar) shell::show_menu_bar(bar, visible);
}

}  // namespace zazaviz
