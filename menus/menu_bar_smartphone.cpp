/*
 * Runs a phone's two soft keys and its Back key. update only writes the keys' texts; on_command
 * asks the form's MenuManager for the pressed key's entry again, so no command list has to be kept
 * in step. An entry without children is delivered at once, while one with children opens a pop-up
 * whose result is handled in the same call. Back arrives as a press and a release, and
 * go_back_pending carries the outcome of the press over to the release.
 */
#include "menus/menu_bar_smartphone.h"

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

namespace {

bool equal_no_case(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

// ---- MenuManagerImplSmartphone

MenuManagerImplSmartphone::MenuManagerImplSmartphone() = default;

MenuManagerImplSmartphone::~MenuManagerImplSmartphone() {
  if (bar) shell::destroy_menu_bar(bar);
}

// Runs at most once, since built_ is set even if creation fails. The library is needed only while
// the bar is created and is freed before the result is tested, so the failure path releases it
// too.
void MenuManagerImplSmartphone::build(Form& form) {
  built_ = true;
  const void* library = platform::load_resource_library(u"tapres.dll");
  params = shell::MenuBarParams{};
  params.owner = form.window_handle();
  params.resource_id = platform::kPhoneMenuBar;
  params.instance = library;
  const bool created = shell::create_menu_bar(params);
  platform::free_resource_library(library);
  if (!created) return;
  bar = params.bar;
  // Both keys stay blank and disabled until update gives them their entries.
  for (std::uint64_t key : {platform::kPhoneSoftKeyLeft, platform::kPhoneSoftKeyRight}) {
    shell::set_menu_bar_text(bar, key, u"");
    shell::enable_menu_bar_button(bar, key, false);
  }
  shell::set_menu_bar_hot_keys(bar, shell::kHotKeyBack);
}

void MenuManagerImplSmartphone::update(Form& form) {
  MenuManager::of(form).update_posted = false;
  if (!dirty) return;
  dirty = false;
  if (!built_ && form.window_handle()) build(form);
  if (!bar) return;
  MenuManager& menu = MenuManager::of(form);
  MenuEntry left, right;
  menu.left_soft_key(left);
  menu.right_soft_key(right);
  shell::set_menu_bar_text(bar, platform::kPhoneSoftKeyLeft, left.text);
  shell::set_menu_bar_text(bar, platform::kPhoneSoftKeyRight, right.text);
  // Both keys are enabled whatever their entries say; on_command is what refuses a disabled entry
  // without children.
  shell::enable_menu_bar_button(bar, platform::kPhoneSoftKeyLeft, true);
  shell::enable_menu_bar_button(bar, platform::kPhoneSoftKeyRight, true);
}

void MenuManagerImplSmartphone::on_command(Form& form, std::uint64_t identifier) {
  const bool left_key = identifier == platform::kPhoneSoftKeyLeft;
  if (!left_key && identifier != platform::kPhoneSoftKeyRight) return;
  MenuManager& menu = MenuManager::of(form);
  MenuEntry entry;
  if (left_key) {
    menu.left_soft_key(entry);
  } else {
    menu.right_soft_key(entry);
  }
  if (entry.children.empty()) {
    if (entry.item && entry.enabled) entry.item->on_command(entry.name);
    return;
  }
  std::vector<const MenuEntry*> leaves;
  std::vector<shell::MenuItem> items;
  // Leaves are numbered from 1 in depth-first order, because 0 from the pop-up means no choice.
  // With children A, a sub-menu of B and C, then D, the numbers are 1, 2, 3 and 4. The pointers
  // refer into entry, which must stay unchanged until the choice is read.
  fill_items(items, entry, [&leaves](const MenuEntry& e) {
    leaves.push_back(&e);
    return static_cast<std::uint64_t>(leaves.size());
  });
  platform::Point origin;
  platform::Size size;
  work_area(origin, size, true);
  // The pop-up's bottom corner sits one pixel below the work area, on the side of the pressed key.
  // For an origin of (0, 20) and a size of 176 by 180, the right key's anchor is (176, 201).
  const platform::Point anchor{left_key ? origin.x : origin.x + size.width,
                               origin.y + size.height + 1};
  const std::uint64_t chosen = shell::track_popup_menu(
      form.window_handle(), items, anchor,
      left_key ? shell::MenuCorner::kBottomLeft : shell::MenuCorner::kBottomRight);
  if (chosen == 0 || chosen > leaves.size()) return;
  const MenuEntry picked = *leaves[chosen - 1];
  if (picked.item) picked.item->on_command(picked.name);
}

void MenuManagerImplSmartphone::on_init_popup(Form&, shell::PopupMenu*, std::uint64_t) {}

void MenuManagerImplSmartphone::on_hotkey(Form& form, std::uint64_t wparam, std::int64_t lparam) {
  if (wparam != shell::kHotKeyBack) return;
  // Bit 16 of lparam tells press from release: 0x10000 is a press, 0 a release.
  const bool pressed = ((lparam >> 16) & 1) != 0;
  const platform::WindowHandle focus = platform::focus_window();
  if (focus) {
    const std::u16string cls = platform::class_name(focus);
    // An edit field gets the key as Backspace, and the return keeps the form from seeing Escape or
    // Backspace as well. Class names are compared without case, so "Edit" matches too.
    if (equal_no_case(cls, u"EDIT") || equal_no_case(cls, u"CAPEDIT")) {
      platform::send_message(focus, pressed ? platform::msg::kKeyDown : platform::msg::kKeyUp,
                             platform::key::kBackspace, 1);
      return;
    }
  }
  if (!pressed) {
    form.key_up(kKeyEscape);
    form.key_up(kKeyBackspace);
    // Going back waits for the release and happens only if the press found no taker; clearing the
    // flag first makes one press go back once.
    if (go_back_pending) {
      go_back_pending = false;
      os::get_log() << u"SHSendBackToFocusWindow\n";
      shell::go_back();
    }
    return;
  }
  // Both calls are made before either result is tested. Joined in one condition, a handled Escape
  // would keep Backspace from the form, although the release sends both.
  const bool escape = form.key_down(kKeyEscape);
  const bool backspace = form.key_down(kKeyBackspace);
  if (!escape && !backspace && !form.parent) {
    go_back_pending = true;
    os::get_log() << u"want_to_go_back = true\n";
  }
}

void MenuManagerImplSmartphone::invalidate() {
  dirty = true;
}

void MenuManagerImplSmartphone::set_visible(Form&, bool visible) {
  if (visible) dirty = true;
  if (bar) shell::show_menu_bar(bar, visible);
}

}  // namespace zazaviz
