/*
 * Turns presses by pointer, Enter, command or code into clicks, and paints the look that fits the
 * button's state. Pointer, key and held flags together make one pressed state, and a click is due
 * when the last of them ends. A click goes through fire_action to the role and then the container;
 * a check box toggles itself before that. The role is made by the derived constructors once the
 * skin's properties are read, and may be null, so the base tests it before each use.
 */
#include "controls/control_button.h"

#include "canvas/canvas.h"
#include "skin/container.h"
#include "skin/keys.h"

namespace zazaviz {

ControlButtonImpl::ControlButtonImpl(ControlButtonBase& owner) : button(owner) {}
ControlButtonImpl::~ControlButtonImpl() = default;
void ControlButtonImpl::on_text_changed(const std::u16string&) {}
void ControlButtonImpl::on_shown(bool) {}
void ControlButtonImpl::on_enabled_changed(bool) {}
void ControlButtonImpl::on_checked_changed(bool) {}
void ControlButtonImpl::on_action(const ButtonEvent&) {}
void ControlButtonImpl::on_pointer_down(Point, int) {}
void ControlButtonImpl::on_pointer_move(Point) {}
void ControlButtonImpl::on_pointer_up(Point, int) {}
void ControlButtonImpl::on_reserved() {}

namespace {
ButtonRoleChooser& role_chooser() {
  static ButtonRoleChooser chooser = nullptr;
  return chooser;
}
}  // namespace

void set_button_role_chooser(ButtonRoleChooser chooser) {
  // Buttons that already have a role keep it until they next renew it.
  role_chooser() = chooser;
}

std::unique_ptr<ControlButtonImpl> choose_button_role(ControlButtonBase& button) {
  // The soft-key and menu roles come with the menu layer; until it is installed every button is
  // drawn by the skin.
  if (role_chooser()) return role_chooser()(button);
  // Without a role the button is not drawn, hit or focusable, yet a command of its name can still
  // click it.
  if (button.action == kActionButtonSysmenu) return nullptr;
  return std::make_unique<ControlButtonImpl>(button);
}

// --- ControlButtonBase ---

ControlButtonBase::ControlButtonBase(Container& c, const std::u16string& control_name,
                                     int control_mode)
    : Control(c, control_name, control_mode) {
  read_button_properties();
}

ControlButtonBase::~ControlButtonBase() = default;

void ControlButtonBase::read_looks(const std::u16string& prefix, ButtonLooksSet& out,
                                   const ButtonLooksSet* plain) {
  static const char16_t* const kNames[] = {u"Normal",      u"NormalFocus",      u"Pressed",
                                           u"Highlighted", u"HighlightedFocus", u"Disabled"};
  // Where each look falls back to: Normal for most, Highlighted for HighlightedFocus.
  static const int kFallback[] = {-1,          kLookNormal,      kLookNormal,
                                  kLookNormal, kLookHighlighted, kLookNormal};
  // A prefixed set counts as given only if its Normal picture loads. Otherwise each look starts
  // from the plain look of the same index, so CheckedPressed falls back to Pressed, not to Normal.
  const bool own = !plain || get_picture(prefix + kNames[0], Picture()).is_loaded();
  for (int i = 0; i < 6; ++i) {
    const std::u16string property = prefix + kNames[i];
    // Fallbacks point to lower indexes, so out is already filled there: HighlightedFocus takes
    // Highlighted, which may itself have taken Normal. Picture, font and colour fall back
    // separately.
    const ButtonLooks fallback = !own               ? (*plain)[i]
                                 : kFallback[i] < 0 ? ButtonLooks{}
                                                    : out[kFallback[i]];
    out[i].picture = get_picture(property, fallback.picture);
    out[i].font = get_font(property, fallback.font);
    out[i].color = get_color(property, fallback.color);
  }
}

void ControlButtonBase::read_button_properties() {
  if (mode == kModeCode) return;
  border_min = get_point(u"BorderMin", Point{});
  border_max = get_point(u"BorderMax", border_min);
  read_looks(u"", looks);
  text = get_string(u"Text", u"");
  // A skin that leaves a keyword out gives the default, also on a reload.
  halign = HAlignment::CENTER;
  valign = VAlignment::VCENTER;
  action = kActionNothing;
  find_keyword(kHAlignmentNames, get_string(u"HAlignment", u""), halign);
  find_keyword(kVAlignmentNames, get_string(u"VAlignment", u""), valign);
  find_keyword(kActionNames, get_string(u"Action", u""), action);
}

void ControlButtonBase::reload_properties() {
  Control::reload_properties();
  read_button_properties();
  face_cache.clear();  // a new skin's pictures may live where the old ones did
}

int ControlButtonBase::on_command(const std::u16string& command) {
  // The name test keeps an empty command from clicking an unnamed button. The result is 1 even if
  // the button takes no input and click does nothing.
  if (!name.empty() && command == name) {
    click();
    return 1;
  }
  return Control::on_command(command);
}

bool ControlButtonBase::is_focusable() {
  return focusable && impl && impl->focusable;
}

// Reports only changes of the combined state, and returns true only when the press has ended. With
// pointer and Enter both down, letting go of one returns false; letting go of the other returns
// true, and the caller may click.
template <class F>
bool ControlButtonBase::change_pressed(F change) {
  const bool was = is_pressed();
  change();
  if (is_pressed() != was) on_pressed_changed(is_pressed());
  return was && !is_pressed();
}

void ControlButtonBase::on_focus_lost() {
  // The result is dropped on purpose: losing the focus ends the key press without a click, and the
  // later key-up finds nothing to release.
  change_pressed([this] { key_pressed = false; });
  Control::on_focus_lost();
}

void ControlButtonBase::on_shown(bool visible_to_user) {
  if (impl) impl->on_shown(visible_to_user);
}

void ControlButtonBase::on_enabled_changed(bool accepts) {
  if (impl) impl->on_enabled_changed(accepts);
}

int ControlButtonBase::look_index() {
  // The order sets the priority: a disabled button never looks pressed, and a pressed one looks
  // the same hovered or not.
  if (!accepts_input()) return kLookDisabled;
  if (is_pressed()) return kLookPressed;
  const bool focused = container->is_focused(this);
  if (container->hovered == this) return focused ? kLookHighlightedFocus : kLookHighlighted;
  return focused ? kLookNormalFocus : kLookNormal;
}

void ControlButtonBase::paint(Canvas& canvas, Point, Size) {
  if (!role_drawn()) return;
  const ButtonLooks& look = current_looks();
  const bool focused = container->is_focused(this);
  // A face that covers its rectangle is kept: repainting it unchanged copies it.
  if (look.picture.covers(size) &&
      face_cache.paint(canvas, position, size, face_key(look, focused), [&](Canvas& own) {
        draw_face(own, Point{0, 0}, look, focused);
      }))
    return;
  draw_face(canvas, position, look, focused);
}

void ControlButtonBase::draw_face(Canvas& canvas, Point at, const ButtonLooks& look, bool focused) {
  look.picture.draw(canvas, at, size);
  if (focused) focus_picture.draw(canvas, at, size);
  // The borders shrink the text area: a 100 x 30 button with border_min 4,4 and border_max 6,4
  // leaves 90 x 22.
  look.font.draw(
      canvas, look.color, text, Point{at.x + border_min.x, at.y + border_min.y},
      Size{size.width - border_min.x - border_max.x, size.height - border_min.y - border_max.y},
      halign, valign);
}

// Whatever draw_face comes to depend on must be added here too, or an outdated face would be
// copied. Pictures and fonts enter by handle, not by content, which is why a reload clears the
// cache.
FaceKey ControlButtonBase::face_key(const ButtonLooks& look, bool focused) const {
  FaceKey key;
  const auto picture = [&key](const Picture& p) {
    for (std::int64_t w :
         {static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(p.bitmap())),
          std::int64_t{p.p0().x}, std::int64_t{p.p0().y}, std::int64_t{p.p1().x},
          std::int64_t{p.p1().y}, std::int64_t{p.p2().x}, std::int64_t{p.p2().y},
          std::int64_t{p.p3().x}, std::int64_t{p.p3().y}, std::int64_t{p.stretch() ? 1 : 0}})
      key.add(w);
  };
  picture(look.picture);
  key.add(focused ? 1 : 0);
  if (focused) picture(focus_picture);
  for (std::int64_t w :
       {static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(look.font.platform_font())),
        std::int64_t{look.color.pixel()}, std::int64_t{size.width}, std::int64_t{size.height},
        std::int64_t{border_min.x}, std::int64_t{border_min.y}, std::int64_t{border_max.x},
        std::int64_t{border_max.y}, std::int64_t{static_cast<int>(halign)},
        std::int64_t{static_cast<int>(valign)}})
    key.add(w);
  key.text = text;
  return key;
}

bool ControlButtonBase::paints_opaque(Point, Size) {
  return role_drawn() && current_looks().picture.covers(size);
}

bool ControlButtonBase::contains_point(Point point) {
  if (!role_drawn() || !Control::contains_point(point)) return false;
  // The hit test uses the current look, so the same point may hit in one state and miss in
  // another.
  const ButtonLooks& look = current_looks();
  if (look.picture.is_loaded()) return !look.picture.is_transparent_at(point, position, size);
  return true;
}

void ControlButtonBase::on_pointer_move(Point point) {
  if (impl) impl->on_pointer_move(point);
}

void ControlButtonBase::on_pointer_down(Point point, int flags) {
  change_pressed([this] { pointer_pressed = true; });
  invalidate();
  if (impl) impl->on_pointer_down(point, flags);
}

void ControlButtonBase::on_pointer_up(Point point, int flags) {
  // Done by hand rather than through change_pressed, because the role must hear of the release
  // before on_pressed_changed runs.
  const bool was = is_pressed();
  pointer_pressed = false;
  if (impl) impl->on_pointer_up(point, flags);
  if (was && !is_pressed()) on_pressed_changed(false);
  invalidate();
  // The state is read again, as the calls above may have changed it. Letting go outside the button
  // ends the press without a click. The flags keep their low 8 bits.
  if (was && !is_pressed() && contains_point(point) && accepts_input())
    fire_action(ButtonEvent{static_cast<std::uint8_t>(flags), point});
}

bool ControlButtonBase::on_key_down(int key_code) {
  if (key_code != kKeyEnter) return false;
  // A repeated key-down leaves the state as it is, so it reports nothing new.
  change_pressed([this] { key_pressed = true; });
  invalidate();
  return true;
}

bool ControlButtonBase::on_key_up(int key_code) {
  if (key_code != kKeyEnter) return false;
  // False when Enter went down elsewhere or another source still holds the button; the key counts
  // as handled all the same.
  const bool released = change_pressed([this] { key_pressed = false; });
  invalidate();
  if (released) click();
  return true;
}

Size ControlButtonBase::design_size() {
  return skin_size;
}

void ControlButtonBase::change_text(const std::u16string& new_text) {
  if (new_text == text) return;
  text = new_text;
  if (impl) impl->on_text_changed(text);
  invalidate();
}

void ControlButtonBase::set_text(const std::u16string& new_text) {
  change_text(new_text);
}

void ControlButtonBase::fire_action(const ButtonEvent& event) {
  if (impl) impl->on_action(event);
  container->on_click(this, event.flags);
}

bool ControlButtonBase::on_reserved() {
  return false;
}

void ControlButtonBase::on_pressed_changed(bool) {}

const ButtonLooksSet& ControlButtonBase::state_looks() {
  return looks;
}

void ControlButtonBase::set_held(bool value) {
  // Releasing a button that is not held, or that the pointer still presses, does not click.
  const bool released = change_pressed([this, value] { held = value; });
  invalidate();
  if (released) click();
}

void ControlButtonBase::click() {
  if (!accepts_input()) return;
  fire_action(ButtonEvent{0, Point{position.x + size.width / 2, position.y + size.height / 2}});
}

// --- ControlButton ---

ControlButton::ControlButton(Container& c, const std::u16string& control_name, int control_mode)
    : ControlButtonBase(c, control_name, control_mode) {
  renew_role();
  // In a constructor this runs ControlButton's own version, even for a derived class, and chooses
  // the role a second time.
  set_focusable(focusable);
}

void ControlButton::renew_role() {
  // The old role is destroyed first; plain assignment would build the new one while the old still
  // served the same button.
  impl.reset();
  impl = choose_button_role(*this);
}

void ControlButton::set_focusable(bool value) {
  // Stored before the role is renewed, so a chooser that reads the flag sees the new value.
  focusable = value;
  renew_role();
  Control::set_focusable(value);
}

void ControlButton::reload_properties() {
  ControlButtonBase::reload_properties();
  // The new skin may give another Action, on which the role can depend.
  renew_role();
}

// --- ControlCheckBox ---

ControlCheckBox::ControlCheckBox(Container& c, const std::u16string& control_name, int control_mode)
    : ControlButtonBase(c, control_name, control_mode) {
  read_check_properties();
  impl = choose_button_role(*this);
}

ControlCheckBox::~ControlCheckBox() = default;

void ControlCheckBox::read_check_properties() {
  if (mode != kModeCode) {
    // The current state is the default, so a reload keeps the user's choice unless the skin names
    // one. The role is not told through on_checked_changed.
    checked = get_integer(u"Checked", checked ? 1 : 0) != 0;
    // Needs the plain looks, which the base has read by now.
    read_looks(u"Checked", checked_looks, &looks);
  }
  unchecked_text = text;
  checked_text = mode == kModeCode ? u"" : get_string(u"CheckedText", u"");
  // Without a text of its own the checked state shows the plain one, and toggling leaves the text
  // alone.
  if (checked_text.empty()) checked_text = text;
  // A box checked by the skin shows its checked text from the start.
  change_text(checked ? checked_text : unchecked_text);
}

void ControlCheckBox::reload_properties() {
  ControlButtonBase::reload_properties();
  read_check_properties();
  impl.reset();
  impl = choose_button_role(*this);
}

void ControlCheckBox::set_text(const std::u16string& new_text) {
  unchecked_text = checked_text = new_text;
  change_text(new_text);
}

void ControlCheckBox::set_state_text(const std::u16string& new_text, bool for_checked) {
  (for_checked ? checked_text : unchecked_text) = new_text;
  // A new text for the state not showing is only stored, as change_text then finds nothing
  // changed.
  change_text(checked ? checked_text : unchecked_text);
}

void ControlCheckBox::set_checked(bool value) {
  // Setting the box by code tells the role but not the container, which hears of a toggle only
  // through fire_action.
  if (value == checked) return;
  checked = value;
  if (impl) impl->on_checked_changed(value);
  if (checked_text != unchecked_text) change_text(checked ? checked_text : unchecked_text);
  // Needed even when both texts are equal, because the looks may differ.
  invalidate();
}

void ControlCheckBox::fire_action(const ButtonEvent& event) {
  set_checked(!checked);
  ControlButtonBase::fire_action(event);
}

const ButtonLooksSet& ControlCheckBox::state_looks() {
  return checked ? checked_looks : looks;
}

}  // namespace zazaviz
