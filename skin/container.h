// The controls of one skin form: every `Form` is a container, and every panel holds one for its
// inner form.
//
// The container keeps its registered controls in z-order (first = bottom), creates the controls
// that the skin lists for its form (by kind name, through the kind table below), lays them out by
// their anchors whenever its geometry changes, decides which control the pointer is over and
// which one has the keyboard focus, routes pointer, key, text and timer input, and paints its
// controls in z-order. Controls are placed in window coordinates. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "canvas/geometry.h"
#include "canvas/picture.h"
#include "skin/control.h"
#include "skin/listener.h"

namespace zazaviz {

class Canvas;
class Form;
class Properties;

// The table of control kinds a skin's control list may name ("Auto.Button", "Auto.Frame", ...).
// The stock controls fill it at start-up, before the first form is built; a kind name the table
// does not hold creates nothing. Registering a name again replaces its factory.
using ControlFactory =
    std::function<std::unique_ptr<Control>(Container& container, const std::u16string& name)>;
void register_control_kind(const std::u16string& kind_name, ControlFactory factory);
// Empties the table (tests).
void clear_control_kinds();
bool control_kind_registered(const std::u16string& kind_name);

class Container : public Listener {
 public:
  // With `mode` kModeKind the name is the kind name and the form name is empty. Reads the design
  // size; the form (or panel) then calls create_listed_controls.
  Container(Form* window, Properties& properties, const std::u16string& name, int mode,
            Listener* listener);

  // Listener: these go to `listener` (none: 0); the seven a control answers with 0 (double
  // click, pressed, hover and drag started and ended, scrolled) stay the base's 0.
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
  int on_focus_request() override;
  int on_fill_menu(MenuEntry& entry) override;
  int on_closing(Control* sender) override;

  virtual void set_focused_control(Control* control);
  // `active` and the control is `focused`.
  virtual bool is_focused(const Control* control);
  virtual void set_active(bool active);
  // Destroys the controls in `owned`, last first.
  ~Container() override;
  // Stores both, then lays out every registered control, last first.
  virtual void set_geometry(Point position, Size size);
  // Rebuilds the skin-created controls and re-reads every control's properties.
  virtual void reload();
  virtual void pointer_move(Point point);
  virtual void pointer_leave();
  virtual void pointer_down(Point point, int double_tap);
  virtual void pointer_up(Point point, int flag);
  virtual void context_down(Point point, int flag);
  virtual void context_up(Point point, int flag);
  virtual void middle_down(Point point, int flag);
  virtual void middle_up(Point point, int flag);
  virtual void pointer_extra(Point point, int value);
  virtual bool text_input(const std::u16string& text);
  virtual bool key_down(int key_code);
  virtual bool key_up(int key_code);
  virtual void timer(std::uint64_t id);

  // Called by Control's construction and destruction. A second control with the same non-empty
  // name is a fatal error.
  void register_control(Control& control);
  void unregister_control(Control& control);
  bool is_registered(const Control* control) const;
  // The first registered control of that name, or null.
  Control* find_control(const std::u16string& name) const;
  // Creates the controls of the form's control list whose kind is in the kind table.
  void create_listed_controls();

  void set_visible(bool visible);
  // Disabling drops the hover and releases a captured control at the last pointer position.
  void set_enabled(bool enabled);
  // The smallest size that satisfies the stretched (BOTH_SIDE) controls.
  Size required_size() const;
  // Paints the visible controls that overlap the dirty rectangle, bottom first; those under the
  // opaque cover (below) are left out, as nothing of them would show.
  void paint(Canvas& canvas, Point dirty_position, Size dirty_size);
  // The index of the topmost visible control that contains the dirty rectangle and paints all of
  // it opaquely (Control::paints_opaque), or the number of controls when there is none.
  std::size_t opaque_cover(Point dirty_position, Size dirty_size);
  // paint's walk from index `first` on.
  void paint_controls(Canvas& canvas, Point dirty_position, Size dirty_size, std::size_t first);

  // Hit testing: the top visible control containing the point, or null (accepting input or not).
  Control* control_at(Point point) const;
  // The control under the pointer changes: leave/enter notifications and the cursor.
  void set_hovered(Control* control);
  // Moves the focus by tab order; true when it moved without wrapping around.
  bool move_focus(bool forward);
  // Stable sort of `controls` by z-order.
  void sort_controls();
  // Places one control for the current position and size.
  void layout_control(Control& control) const;

  // Form-level lookups in the container's form.
  std::int32_t get_form_integer(const std::u16string& property, std::int32_t fallback);
  Point get_form_point(const std::u16string& property, Point fallback);
  Picture get_form_picture(const std::u16string& property, const Picture& fallback);

  // Fields; read freely, change through the operations.
  Size size;
  int mode;
  Properties* properties;
  std::u16string form_name;
  std::u16string kind_name;
  Size design_size;
  Point position;
  Point pointer_position;
  bool visible = true;
  bool enabled = true;
  Listener* listener;
  Form* window;
  std::vector<Control*> controls;
  std::vector<std::unique_ptr<Control>> owned;
  Control* focused = nullptr;
  bool active = false;
  Control* hovered = nullptr;
  Control* captured = nullptr;
  std::array<bool, 3> pressed{};  // primary, middle, context

 protected:
  void read_design_size();

 private:
  void press(int kind, Point point, int flag);
  void release(int kind, Point point, int flag);
};

// One axis of the anchor layout: the new start and extent of a control at `start`/`extent` in a
// design extent `design` for an origin `origin` and a new extent `extent_now`.
void layout_axis(int anchor, std::int32_t origin, std::int32_t extent_now, std::int32_t design,
                 std::int32_t start, std::int32_t extent, std::int32_t& new_start,
                 std::int32_t& new_extent);

}  // namespace zazaviz
