// The base of every visible element of a form: text frames, buttons, pictures, panels, progress
// bars, menu buttons and the application's own controls.
//
// A control lives in exactly one `Container` (container.h), which outlives it. Construction reads
// the common skin properties (unless it is a code control) and registers the control with its
// container, which places it; destruction unregisters it. The container feeds it pointer, key,
// text, focus and timer input and asks it to paint; the control reports upward through the
// `Listener` notifications, which by default go to its container.
//
// Fields are public so that containers, forms, composite controls and tests can read them; change
// them through the operations, which keep the container's state in step. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "canvas/cursor.h"
#include "canvas/font.h"
#include "canvas/geometry.h"
#include "canvas/picture.h"
#include "foundation/liba/nocopy.h"
#include "skin/listener.h"

namespace zazaviz {

class Canvas;
class Container;

// How a control is tied to the skin.
enum ControlMode : int {
  kModeSkin = 0,  // properties of the control of this name in the container's form
  kModeKind = 1,  // properties of the kind of this name
  kModeCode = 2,  // no skin properties
};

// Anchor modes of "AnchorX" and "AnchorY" (layout in container.h).
enum Anchor : int {
  kAnchorMinSide = 0,
  kAnchorBothSide = 1,
  kAnchorMaxSide = 2,
  kAnchorRatio = 3,
  kAnchorCenter = 4,
};
// Starts a new round of "Unsupported" reports (a form's start or reload): within one round each
// control and property is reported once.
void begin_unsupported_reports();

// The anchor a keyword names, matched exactly ("MIN_SIDE", "BOTH_SIDE", "MAX_SIDE", "RATIO",
// "CENTER"); any other text is MIN_SIDE.
int anchor_from_keyword(const std::u16string& keyword);

class Control : public Listener, liba::Nocopy {
 public:
  // With `mode` kModeKind the name is the kind's name and `name` stays empty. Reads the common
  // properties (not for code controls) and registers with the container.
  Control(Container& container, const std::u16string& name, int mode);

  // Listener: the "up" notifications go to the container, the others answer 0.
  int on_click(Control* sender, int value) override;
  int on_changed(Control* sender) override;
  int on_released(Control* sender) override;
  int on_text_changed(Control* sender) override;
  int on_checked_changed(Control* sender) override;
  int on_item_chosen(Control* sender, int index) override;
  int on_command(const std::u16string& command) override;
  int on_position_requested(Control* sender, double value) override;
  int on_value_changed(Control* sender) override;
  int on_range_changed(Control* sender) override;
  int on_edit_started(Control* sender) override;
  int on_edit_ended(Control* sender) override;
  int on_selection_changed(Control* sender) override;
  int on_item_activated(Control* sender, int index) override;
  int on_fill_menu(MenuEntry& entry) override;
  int on_closing(Control* sender) override;

  // Unregisters from the container (which stops the timer and drops focus, capture and hover).
  ~Control() override;
  // Stores the z-order; the container sorts its controls again.
  virtual void set_zorder(int zorder);
  // When the control can no longer take the focus and holds it, the focus moves on.
  virtual void set_focusable(bool focusable);
  virtual bool is_focusable();
  // Asked on keypad phones for the focused control when the form's window is activated; true
  // when the control has placed the keyboard focus itself.
  virtual bool on_window_activated();
  virtual void on_focus_gained();  // invalidates
  virtual void on_focus_lost();    // invalidates
  virtual void on_shown(bool visible_to_user);
  virtual bool wants_hold_gesture(Point point);
  virtual void on_enabled_changed(bool accepts_input);
  // Draws the focus picture over the control while it has the container's focus.
  virtual void paint(Canvas& canvas, Point dirty_position, Size dirty_size);
  virtual Cursor cursor();
  // x in [x0, x0 + width) and y in [y0, y0 + height).
  virtual bool contains_point(Point point);
  virtual void on_pointer_enter();
  virtual void on_pointer_move(Point point);
  virtual void on_pointer_leave(Control* now_under_pointer);
  virtual void on_pointer_down(Point point, int double_tap);
  virtual void on_pointer_up(Point point, int double_tap);
  virtual void on_context_down(Point point, int flag);
  virtual void on_context_up(Point point, int flag);
  virtual void on_middle_down(Point point, int flag);
  virtual void on_middle_up(Point point, int flag);
  virtual void on_pointer_extra(Point point, int value);
  virtual bool on_text(const std::u16string& text);
  virtual bool on_key_down(int key_code);
  virtual bool on_key_up(int key_code);
  virtual void on_timer();
  // Calls on_timer when `id` is this control's running timer.
  virtual void dispatch_timer(std::uint64_t id);
  // When either differs: invalidates the old rectangle, stores, invalidates the new one.
  virtual void set_rect(Point position, Size size);
  virtual Size design_size();
  // Reads the common properties (nothing for code controls).
  virtual void reload_properties();
  // Panels return their inner container.
  virtual Container* inner_container();
  // Whether paint sets every pixel of this rectangle (inside the control's own) without showing
  // what lies under it, whatever the dirty rectangle: the form then leaves out the background
  // and the controls below there, whose pixels would be overwritten. False.
  virtual bool paints_opaque(Point area_position, Size area_size);

  // Visibility and input, combining the control's flags with its container's.
  bool visible_to_user() const;
  bool accepts_input() const;
  void set_visible(bool visible);
  void set_enabled(bool enabled);
  // Adds the control's rectangle to the form's dirty area while it is visible to the user.
  void invalidate();

  // A repeating window timer of `seconds` (truncated to whole milliseconds); a running one is
  // stopped first. Ids come from one program-wide counter starting at 1.
  void start_timer(double seconds);
  void stop_timer();

  // When the skin sets `property` (an integer, or a string), logs "Unsupported: " and a text naming
  // form, control and property, and shows that text in a message box captioned "Unsupported".
  void report_unsupported_count(const std::u16string& property);
  void report_unsupported_string(const std::u16string& property);

  // The skin lookups for this control: (form name, name), or (empty, kind name) for kinds.
  Color get_color(const std::u16string& property, Color fallback);
  std::u16string get_string(const std::u16string& property, const std::u16string& fallback);
  std::int32_t get_integer(const std::u16string& property, std::int32_t fallback);
  std::int32_t get_scaled_integer(const std::u16string& property, std::int32_t fallback);
  Point get_point(const std::u16string& property, Point fallback);
  Cursor get_cursor(const std::u16string& property, Cursor fallback);
  Picture get_picture(const std::u16string& property, const Picture& fallback);
  Font get_font(const std::u16string& property, const Font& fallback);
  std::u16string translate(const std::u16string& text) const;

  int mode;
  Container* container;
  std::u16string name;
  std::u16string kind_name;
  Cursor cursor_ = nullptr;  // the `cursor` field; none = the standard arrow
  int zorder = 0;
  bool visible = true;
  bool enabled = true;
  bool focusable = true;
  int anchor_x = kAnchorMinSide;
  int anchor_y = kAnchorMinSide;
  Point position;
  Size size;
  Point skin_position;
  Size skin_size;
  Picture focus_picture;
  std::uint64_t timer_id = 0;
  int tab_order = 0;
  bool hold_gesture = false;

 private:
  const std::u16string& lookup_form() const;
  const std::u16string& lookup_name() const;
  void read_common_properties();
  void report_unsupported(const std::u16string& kind, const std::u16string& property);
};

}  // namespace zazaviz
