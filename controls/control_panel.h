// A control holding its own set of child controls, laid out by another form of the skin (its
// "FormTemplate"), over a background picture. Input, focus, visibility and painting are passed on
// to the children's container, which listens back to the panel.
#pragma once

#include <memory>

#include "canvas/picture.h"
#include "skin/container.h"
#include "skin/control.h"

namespace zazaviz {

class Properties;

class ControlPanel : public Control {
 public:
  // The children come from the template form, with `properties` or else the container's.
  ControlPanel(Container& container, const std::u16string& name, int mode = kModeSkin,
               Properties* properties = nullptr);

  // A child took the focus: the panel becomes its container's focused control and asks on.
  int on_focus_request() override;
  ~ControlPanel() override;
  bool on_window_activated() override;
  void on_focus_gained() override;
  void on_focus_lost() override;
  void on_shown(bool visible_to_user) override;
  void on_enabled_changed(bool accepts_input) override;
  bool wants_hold_gesture(Point point) override;
  void paint(Canvas& canvas, Point dirty_position, Size dirty_size) override;
  bool contains_point(Point point) override;
  void on_pointer_move(Point point) override;
  void on_pointer_leave(Control* now_under_pointer) override;
  void on_pointer_down(Point point, int double_tap) override;
  void on_pointer_up(Point point, int double_tap) override;
  void on_context_down(Point point, int flag) override;
  void on_context_up(Point point, int flag) override;
  void on_middle_down(Point point, int flag) override;
  void on_middle_up(Point point, int flag) override;
  void on_pointer_extra(Point point, int value) override;
  bool on_text(const std::u16string& text) override;
  bool on_key_down(int key_code) override;
  bool on_key_up(int key_code) override;
  // The panel's own timer, then the broadcast on to its children.
  void dispatch_timer(std::uint64_t id) override;
  void set_rect(Point position, Size size) override;
  Size design_size() override;
  void reload_properties() override;
  Container* inner_container() override;

  std::unique_ptr<Container> children;
  Picture background;

 private:
  void read_background();
};

}  // namespace zazaviz
