/*
 * Decides how a skin button behaves on the device: as a drawn control, a menu item, the window's
 * title, a close button or the target of the shell's done button. install_button_roles registers
 * choose_role, which picks the role from the button's type and action, the kind of device and
 * whether soft keys are available. Menu item roles enter themselves in their form's MenuManager
 * while the button is shown, and tell it when text or state changes. The manager's entries are
 * filled in through describe.
 */
#include "menus/button_roles.h"

#include "foundation/os/log.h"
#include "menus/menu_bars.h"
#include "platform/ui/messages.h"
#include "platform/ui/shell.h"
#include "platform/ui/window.h"
#include "skin/container.h"
#include "skin/form.h"

namespace zazaviz {

namespace {

// The button must already sit in a container with a window, as both pointers are followed. Menu
// items also come here from their destructor, so the form must outlive a listed item.
Form& form_of(ControlButtonBase& button) {
  return *button.container->window;
}

std::unique_ptr<ControlButtonImpl> plain(ControlButtonBase& button, bool drawn, bool focusable) {
  auto role = std::make_unique<ControlButtonImpl>(button);
  role->drawn = drawn;
  role->focusable = focusable;
  return role;
}

}  // namespace

void install_button_roles() {
  set_button_role_chooser(&choose_role);
}

std::unique_ptr<ControlButtonImpl> choose_role(ControlButtonBase& button) {
  const bool phone = menus_is_smartphone();
  const bool soft_keys = menus_soft_keys_available();
  const int action = button.action;
  const bool skin_control = button.mode == kModeSkin;

  // This test comes before the action switch, so a check box never gets a caption, close or OK
  // role, whatever its action. On a phone, a focusable skin check box becomes a menu item unless
  // its action is kActionButtonNoMenu.
  if (dynamic_cast<ControlCheckBox*>(&button)) {
    if (phone && action != kActionButtonNoMenu && button.focusable && skin_control) {
      return std::make_unique<ControlCheckBoxImplMenuSmartphone>(button, u"");
    }
    // On a phone, kActionButtonNoMenu keeps the check box focusable in the form; others that get
    // here are drawn but take no focus.
    return plain(button, true, !(phone && action != kActionButtonNoMenu));
  }

  switch (action) {
    case kActionCaption:
      if (phone) return std::make_unique<ControlButtonImplCaptionSmartphone>(button);
      return std::make_unique<ControlButtonImplCaptionPocket>(button);
    case kActionBorderLeft:
    case kActionBorderRight:
    case kActionBorderBottom:
    case kActionBorderTop:
    case kActionCornerBottomLeft:
    case kActionCornerBottomRight:
    case kActionCornerTopLeft:
    case kActionCornerTopRight:
      return plain(button, false, false);
    case kActionButtonClose:
      if (phone) return std::make_unique<ControlButtonCloseSmartphone>(button);
      return std::make_unique<ControlButtonImplClosePocket>(button);
    case kActionButtonMinimize:
    case kActionButtonMaximize:
      return phone ? plain(button, false, false) : plain(button, true, true);
    case kActionButtonSysmenu:
      // This action gets no role object, so the chooser's caller receives null.
      return nullptr;
    case kActionButtonOk:
    case kActionButtonYes: {
      if (phone) return std::make_unique<ControlButtonImplMenuSmartphone>(button, kPlacementOk);
      // Off the phone both actions answer the shell's done button, but only Yes is also drawn and
      // focusable in the form.
      const bool shown = action == kActionButtonYes;
      std::unique_ptr<ControlButtonImpl> role;
      if (soft_keys) {
        role = std::make_unique<ControlButtonImplMenu5PocketOK>(button);
      } else {
        role = std::make_unique<ControlButtonImplOKPocket>(button);
      }
      role->drawn = shown;
      role->focusable = shown;
      return role;
    }
    case kActionButtonCancel:
      if (phone) return std::make_unique<ControlButtonImplMenuSmartphone>(button, kPlacementMenu);
      if (soft_keys) return std::make_unique<ControlButtonImplMenu5Pocket>(button);
      return plain(button, true, true);
    case kActionButtonNoMenu:
      return plain(button, true, true);
    default:  // NOTHING, and values past the table
      if (!phone) return plain(button, true, true);
      if (button.focusable && skin_control) {
        return std::make_unique<ControlButtonImplMenuSmartphone>(button, u"");
      }
      return plain(button, true, false);
  }
}

// ---- menu items

ControlButtonImplMenuItem::ControlButtonImplMenuItem(ControlButtonBase& owner,
                                                     const std::u16string& item_placement)
    : ControlButtonImpl(owner), placement_(item_placement) {
  // placement_ is already set when the item is added. Derived constructors have not run yet, so a
  // virtual call on the item from inside add would get this class's version.
  if (button.visible_to_user()) {
    listed_ = true;
    MenuManager::of(form()).add(this);
  }
}

ControlButtonImplMenuItem::~ControlButtonImplMenuItem() {
  // An item that was hidden earlier has already been removed, and listed_ prevents a second
  // removal.
  if (listed_) MenuManager::of(form()).remove(this);
}

Form& ControlButtonImplMenuItem::form() {
  return form_of(button);
}

void ControlButtonImplMenuItem::on_text_changed(const std::u16string&) {
  // The new text is not passed along; describe reads it from the button.
  MenuManager::of(form()).changed();
}

void ControlButtonImplMenuItem::on_shown(bool visible) {
  // Comparing with listed_ keeps adds and removes paired: two calls in a row with true add the
  // item once.
  if (visible && !listed_) {
    listed_ = true;
    MenuManager::of(form()).add(this);
  } else if (!visible && listed_) {
    listed_ = false;
    MenuManager::of(form()).remove(this);
  }
}

void ControlButtonImplMenuItem::on_enabled_changed(bool) {
  MenuManager::of(form()).changed();
}

void ControlButtonImplMenuItem::on_checked_changed(bool) {
  MenuManager::of(form()).changed();
}

void ControlButtonImplMenuItem::describe(MenuEntry& entry) {
  entry.name = button.name;
  entry.text = button.text;
  entry.enabled = button.accepts_input();
  entry.item = &button;
}

bool ControlButtonImplMenuItem::is_group() {
  return false;
}

std::u16string ControlButtonImplMenuItem::placement() {
  return placement_;
}

std::int32_t ControlButtonImplMenuItem::order() {
  // The fixed offset keeps items in zorder order: 3 and 5 become 1000003 and 1000005. The sum must
  // fit 32 bits.
  return button.zorder + 1000000;
}

ControlButtonImplMenuSmartphone::ControlButtonImplMenuSmartphone(
    ControlButtonBase& owner, const std::u16string& item_placement)
    : ControlButtonImplMenuItem(owner, item_placement) {
  // The button lives in the menu alone, so the form neither draws it nor gives it focus.
  drawn = false;
  focusable = false;
}

ControlCheckBoxImplMenuSmartphone::ControlCheckBoxImplMenuSmartphone(
    ControlButtonBase& owner, const std::u16string& item_placement)
    : ControlButtonImplMenuSmartphone(owner, item_placement) {}

void ControlCheckBoxImplMenuSmartphone::describe(MenuEntry& entry) {
  // The base fills the common fields first; only the check mark is added here.
  ControlButtonImplMenuSmartphone::describe(entry);
  if (auto* box = dynamic_cast<ControlCheckBox*>(&button)) entry.checked = box->checked;
}

ControlButtonCloseSmartphone::ControlButtonCloseSmartphone(ControlButtonBase& owner)
    : ControlButtonImplMenuSmartphone(owner, u"") {}

void ControlButtonCloseSmartphone::on_action(const ButtonEvent&) {
  os::get_log() << u"ControlButtonCloseSmartphone WM_CLOSE sent\n";
  form().close();
}

// Unlike the phone's menu item, this one leaves drawn and focusable as the base class set them, so
// being in the menu does not by itself hide the button.
ControlButtonImplMenu5Pocket::ControlButtonImplMenu5Pocket(ControlButtonBase& owner,
                                                           const std::u16string& item_placement)
    : ControlButtonImplMenuItem(owner, item_placement) {}

// ---- done button

DoneButtonHook::DoneButtonHook(ControlButtonBase& owner)
    : button_(owner), window_(form_of(owner).window_handle()) {
  platform::shell::set_done_button(window_, true);
  attach(window_);
}

DoneButtonHook::~DoneButtonHook() {
  // Undoes the constructor in reverse order: the hook comes off the window before the done button
  // is switched off. The stored window_ spares a walk through the button's container at this
  // point.
  detach();
  platform::shell::set_done_button(window_, false);
}

std::int64_t DoneButtonHook::handle_message(std::uint32_t message, std::uint64_t wparam,
                                            std::int64_t, bool& pass_on) {
  if (message == platform::msg::kCommand && wparam == platform::shell::kCommandDone) {
    // Only the done command is consumed; for other messages pass_on keeps the caller's value. It
    // is set before the click, and no member is used afterwards, an order to keep if a click
    // handler can delete the button.
    pass_on = false;
    button_.click();
  }
  return 0;
}

// Two routes lead to the same button: its menu item at kPlacementOk and the shell's done command.
ControlButtonImplMenu5PocketOK::ControlButtonImplMenu5PocketOK(ControlButtonBase& owner)
    : ControlButtonImplMenu5Pocket(owner, kPlacementOk), DoneButtonHook(owner) {}

// Without soft keys there is no menu item, so the done command is the only route added here.
ControlButtonImplOKPocket::ControlButtonImplOKPocket(ControlButtonBase& owner)
    : ControlButtonImpl(owner), DoneButtonHook(owner) {}

// ---- caption and close

ControlButtonImplCaptionPocket::ControlButtonImplCaptionPocket(ControlButtonBase& owner)
    : ControlButtonImpl(owner) {
  drawn = false;
  focusable = false;
  // Sets the title at once, since on_text_changed reports only later changes.
  ControlButtonImplCaptionPocket::set_title(button.text);
}

void ControlButtonImplCaptionPocket::on_text_changed(const std::u16string& text) {
  set_title(text);
}

void ControlButtonImplCaptionPocket::set_title(const std::u16string& text) {
  platform::set_window_text(form_of(button).window_handle(), text);
}

ControlButtonImplCaptionSmartphone::ControlButtonImplCaptionSmartphone(ControlButtonBase& owner)
    : ControlButtonImplCaptionPocket(owner) {
  // The base set the title already; the phone's log line and refresh come with it.
  ControlButtonImplCaptionSmartphone::set_title(button.text);
}

void ControlButtonImplCaptionSmartphone::set_title(const std::u16string& text) {
  const platform::WindowHandle w = form_of(button).window_handle();
  os::get_log() << u"Setting gext of hwnd=" << static_cast<unsigned long long>(w) << u" to {"
                << text << u"}\n";
  // This repeats the base version's call instead of using it, so a change to how the title is set
  // belongs in both.
  platform::set_window_text(w, text);
  // The shell's title area shows the foreground window's text each time it draws.
}

// Not a menu item, unlike the phone's close button: it closes the form from its place in the form.
ControlButtonImplClosePocket::ControlButtonImplClosePocket(ControlButtonBase& owner)
    : ControlButtonImpl(owner) {}

void ControlButtonImplClosePocket::on_action(const ButtonEvent&) {
  os::get_log() << u"ControlButtonImplClosePocket WM_CLOSE sent\n";
  form_of(button).close();
}

}  // namespace zazaviz
