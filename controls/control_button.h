// Push buttons and check boxes of the skin user interface. Both draw one of six looks chosen from
// their state, show a text, are pressed by the pointer, by Enter while focused, by a command of
// their name or by code, and report a click to their owner when the press ends. A button also
// carries an Action that gives it a role in the window; the role object (ControlButtonImpl)
// decides whether the skin draws the button and whether it may take the focus.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "canvas/face_cache.h"
#include "canvas/font.h"
#include "canvas/keywords.h"
#include "canvas/picture.h"
#include "skin/control.h"

namespace zazaviz {

// One look of a button: picture, font and text colour.
struct ButtonLooks {
  Picture picture;
  Font font;
  Color color;
};

// The looks of a button, in this order.
enum LookIndex : int {
  kLookNormal = 0,
  kLookNormalFocus = 1,
  kLookPressed = 2,
  kLookHighlighted = 3,
  kLookHighlightedFocus = 4,
  kLookDisabled = 5,
};
using ButtonLooksSet = std::array<ButtonLooks, 6>;

// The "Action" keywords: a button's role in the window.
enum ButtonAction : int {
  kActionNothing = 0,
  kActionCaption = 1,
  kActionBorderLeft = 2,
  kActionBorderRight = 3,
  kActionBorderBottom = 4,
  kActionBorderTop = 5,
  kActionCornerBottomLeft = 6,
  kActionCornerBottomRight = 7,
  kActionCornerTopLeft = 8,
  kActionCornerTopRight = 9,
  kActionButtonClose = 10,
  kActionButtonMinimize = 11,
  kActionButtonMaximize = 12,
  kActionButtonSysmenu = 13,
  kActionButtonOk = 14,
  kActionButtonCancel = 15,
  kActionButtonYes = 16,
  kActionButtonNoMenu = 17,
};
inline constexpr Keyword<int> kActionNames[] = {
    {kActionNothing, u"NOTHING"},
    {kActionCaption, u"CAPTION"},
    {kActionBorderLeft, u"BORDER_LEFT"},
    {kActionBorderRight, u"BORDER_RIGHT"},
    {kActionBorderBottom, u"BORDER_BOTTOM"},
    {kActionBorderTop, u"BORDER_TOP"},
    {kActionCornerBottomLeft, u"CORNER_BOTTOM_LEFT"},
    {kActionCornerBottomRight, u"CORNER_BOTTOM_RIGHT"},
    {kActionCornerTopLeft, u"CORNER_TOP_LEFT"},
    {kActionCornerTopRight, u"CORNER_TOP_RIGHT"},
    {kActionButtonClose, u"BUTTON_CLOSE"},
    {kActionButtonMinimize, u"BUTTON_MINIMIZE"},
    {kActionButtonMaximize, u"BUTTON_MAXIMIZE"},
    {kActionButtonSysmenu, u"BUTTON_SYSMENU"},
    {kActionButtonOk, u"BUTTON_OK"},
    {kActionButtonCancel, u"BUTTON_CANCEL"},
    {kActionButtonYes, u"BUTTON_YES"},
    {kActionButtonNoMenu, u"BUTTON_NO_MENU"},
};

// What a button's activation carries: a byte of flags and the point.
struct ButtonEvent {
  std::uint8_t flags = 0;
  Point point;
};

class ControlButtonBase;

// The role of a button in its window. The plain role does nothing: the skin draws the button and
// it may take the focus.
class ControlButtonImpl {
 public:
  explicit ControlButtonImpl(ControlButtonBase& owner);
  virtual ~ControlButtonImpl();
  virtual void on_text_changed(const std::u16string& text);
  virtual void on_shown(bool visible);
  virtual void on_enabled_changed(bool enabled);
  virtual void on_checked_changed(bool checked);
  virtual void on_action(const ButtonEvent& event);
  virtual void on_pointer_down(Point point, int flags);
  virtual void on_pointer_move(Point point);
  virtual void on_pointer_up(Point point, int flags);
  virtual void on_reserved();

  ControlButtonBase& button;
  bool drawn = true;      // the skin draws the button and the pointer can hit it
  bool focusable = true;  // the button may take the focus
};

// The role object for `button`, by device and Action: the one place that picks it, called
// wherever a button (re)creates its role. Null for BUTTON_SYSMENU, which has no role here.
std::unique_ptr<ControlButtonImpl> choose_button_role(ControlButtonBase& button);
// The menu layer's role choice by device and Action, which choose_button_role asks once it is
// installed (null: the plain role again).
using ButtonRoleChooser = std::unique_ptr<ControlButtonImpl> (*)(ControlButtonBase& button);
void set_button_role_chooser(ButtonRoleChooser chooser);

class ControlButtonBase : public Control {
 public:
  ControlButtonBase(Container& container, const std::u16string& name, int mode = kModeSkin);

  // A command of the button's own name clicks it; others go up as for any control.
  int on_command(const std::u16string& command) override;
  ~ControlButtonBase() override;
  bool is_focusable() override;
  void on_focus_lost() override;
  void on_shown(bool visible_to_user) override;
  void on_enabled_changed(bool accepts_input) override;
  void paint(Canvas& canvas, Point dirty_position, Size dirty_size) override;
  // Not for a role that is not drawn; over a picture only where it is opaque.
  bool contains_point(Point point) override;
  void on_pointer_move(Point point) override;
  void on_pointer_down(Point point, int double_tap) override;
  void on_pointer_up(Point point, int double_tap) override;
  bool on_key_down(int key_code) override;
  bool on_key_up(int key_code) override;
  Size design_size() override;
  void reload_properties() override;
  // A drawn button whose look's picture covers it (Picture::covers) paints all of its rectangle.
  bool paints_opaque(Point area_position, Size area_size) override;

  virtual void set_text(const std::u16string& text);
  // Tells the role, then reports on_click (with the flags) to the owner.
  virtual void fire_action(const ButtonEvent& event);
  virtual bool on_reserved();
  // Called whenever the pressed state changes, before the button is redrawn.
  virtual void on_pressed_changed(bool pressed);
  // The six looks to choose from.
  virtual const ButtonLooksSet& state_looks();

  // Presses or releases the button by code; the release of the last press source clicks.
  void set_held(bool held);
  // When the button accepts input: fires the action with flags 0 at its centre.
  void click();
  bool is_pressed() const { return pointer_pressed || key_pressed || held; }
  // The look for the current state: Disabled, Pressed, Highlighted(Focus), Normal(Focus).
  int look_index();
  const ButtonLooks& current_looks() { return state_looks()[look_index()]; }
  bool role_drawn() const { return impl && impl->drawn; }

  Point border_min;
  Point border_max;
  std::unique_ptr<ControlButtonImpl> impl;
  int action = kActionNothing;
  ButtonLooksSet looks;
  HAlignment halign = HAlignment::CENTER;
  VAlignment valign = VAlignment::VCENTER;
  bool pointer_pressed = false;
  bool key_pressed = false;
  bool held = false;
  std::u16string text;

 protected:
  // The looks of prefix P: each look from the properties P + its name, with the fallbacks.
  // The six looks under `prefix`; with `plain`, looks of a set the skin does not give (no
  // picture for its Normal look) are the plain ones.
  void read_looks(const std::u16string& prefix, ButtonLooksSet& out,
                  const ButtonLooksSet* plain = nullptr);
  // Stores a new text, tells the role and redraws (nothing for the current text).
  void change_text(const std::u16string& text);
  // Runs `change` on the press sources and reports a change of the pressed state.
  template <class F>
  bool change_pressed(F change);

 private:
  void read_button_properties();
  // Picture, focus picture and text, the face's top-left at `at`.
  void draw_face(Canvas& canvas, Point at, const ButtonLooks& look, bool focused);
  // Everything the face's pixels depend on.
  FaceKey face_key(const ButtonLooks& look, bool focused) const;

  FaceCache face_cache;
};

class ControlButton : public ControlButtonBase {
 public:
  ControlButton(Container& container, const std::u16string& name, int mode = kModeSkin);
  // Stores the flag, then the role is chosen anew.
  void set_focusable(bool focusable) override;
  void reload_properties() override;

 protected:
  void renew_role();
};

class ControlCheckBox : public ControlButtonBase {
 public:
  ControlCheckBox(Container& container, const std::u16string& name, int mode = kModeSkin);
  ~ControlCheckBox() override;
  void reload_properties() override;
  // Both state texts become `text`.
  void set_text(const std::u16string& text) override;
  // Toggles first, so the owner hears of the click with the new state.
  void fire_action(const ButtonEvent& event) override;
  const ButtonLooksSet& state_looks() override;
  virtual void set_checked(bool checked);
  virtual void set_state_text(const std::u16string& text, bool for_checked);

  std::u16string unchecked_text;
  std::u16string checked_text;
  bool checked = false;
  ButtonLooksSet checked_looks;

 private:
  void read_check_properties();
};

}  // namespace zazaviz
